// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's handle out of Qt's driver by the type name the driver gives it.
#include "store/engine_handles.h"

#include <QSqlDriver>
#include <QVariant>

namespace store {
namespace {

template <typename Handle>
Handle* driver_handle(const QSqlDatabase& db, const char* type_name) {
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), type_name) != 0) return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

}  // namespace

sqlite3* sqlite_handle(const QSqlDatabase& db) { return driver_handle<sqlite3>(db, "sqlite3*"); }

pg_conn* server_handle(const QSqlDatabase& db) { return driver_handle<pg_conn>(db, "pg_conn*"); }

}  // namespace store
