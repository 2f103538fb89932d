// SPDX-License-Identifier: GPL-3.0-or-later
// The shared objects a running process has mapped, read from /proc (Linux).
#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

namespace test_support {

// The paths of the shared objects (".so" files) process `pid` has loaded; 0 is this process.
inline QStringList mapped_shared_objects(qint64 pid = 0) {
    QFile maps(pid ? QStringLiteral("/proc/%1/maps").arg(pid) : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QSet<QString> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) > 0)
            paths.insert(QString::fromUtf8(line.mid(slash)));
    }
    return QStringList(paths.begin(), paths.end());
}

// Whether one of `paths` has a file name starting with `prefix` (for example "libQt6Charts").
inline bool has_library(const QStringList& paths, const QString& prefix) {
    for (const QString& path : paths) {
        if (path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).startsWith(prefix)) return true;
    }
    return false;
}

}  // namespace test_support
