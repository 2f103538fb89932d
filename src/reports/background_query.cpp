// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's own connection: a copy of the screen's connection (same file, same options).
#include "reports/background_query.h"

#include <QSqlError>
#include <QUuid>

namespace reports::detail {

// Clones a named connection under a fresh UUID name, so runs at the same time do not clash, and
// unregisters it afterwards, even when opening failed.
QString open_copy(const QString& source, QSqlDatabase& copy) {
    copy = QSqlDatabase::cloneDatabase(source,
                                       QStringLiteral("report-") + QUuid::createUuid().toString());
    if (!copy.isValid()) return QStringLiteral("no database connection");
    if (!copy.open()) {
        const QSqlError error = copy.lastError();
        if (!error.databaseText().isEmpty()) return error.databaseText();
        return error.text().isEmpty() ? QStringLiteral("cannot open the database") : error.text();
    }
    return QString();
}

void close_copy(QSqlDatabase& copy) {
    if (!copy.isValid()) return;
    const QString name = copy.connectionName();
    copy.close();
    // removeDatabase needs every handle on the connection gone, so this one is emptied first,
    // after its name has been saved.
    copy = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

}  // namespace reports::detail
