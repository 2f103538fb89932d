// SPDX-License-Identifier: GPL-3.0-or-later
// The libpq functions the program calls, each looked up in libpq the first time it is called.
//
// Only a till on a server calls them (a report's cursor, a page of the invoice list, the session
// of a prepared statement, a cancel, the password probe), and by then Qt's PostgreSQL driver has
// usually loaded libpq already. Linked directly, libpq would be loaded at every start, with the
// twenty libraries it brings (TLS, Kerberos, LDAP), before the login window of a program that
// runs on a file can be drawn.
#include "store/sql.h"

#include <dlfcn.h>
#include <libpq-fe.h>

namespace {

void* libpq() {
    static void* const handle = dlopen(CAFE_LIBPQ_SONAME, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function>
Function resolve(const char* name) {
    void* const library = libpq();
    void* const found = library ? dlsym(library, name) : nullptr;
    if (!found) {
        const char* reason = dlerror();
        throw store::SqlError(QStringLiteral("%1 could not be loaded: %2")
                                  .arg(QLatin1String(CAFE_LIBPQ_SONAME),
                                       QString::fromLocal8Bit(reason ? reason : name)));
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

// Each definition forwards to libpq's own function of the same name, found once.
#define CAFE_FORWARD(name, ...)                                  \
    static const auto forward = resolve<decltype(&name)>(#name); \
    return forward(__VA_ARGS__)

extern "C" {

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values,
                          int expand_dbname) {
    CAFE_FORWARD(PQconnectdbParams, keywords, values, expand_dbname);
}
ConnStatusType PQstatus(const PGconn* connection) { CAFE_FORWARD(PQstatus, connection); }
int PQconnectionNeedsPassword(const PGconn* connection) {
    CAFE_FORWARD(PQconnectionNeedsPassword, connection);
}
void PQfinish(PGconn* connection) { CAFE_FORWARD(PQfinish, connection); }
int PQbackendPID(const PGconn* connection) { CAFE_FORWARD(PQbackendPID, connection); }
PGTransactionStatusType PQtransactionStatus(const PGconn* connection) {
    CAFE_FORWARD(PQtransactionStatus, connection);
}
char* PQerrorMessage(const PGconn* connection) { CAFE_FORWARD(PQerrorMessage, connection); }

PGcancel* PQgetCancel(PGconn* connection) { CAFE_FORWARD(PQgetCancel, connection); }
int PQcancel(PGcancel* cancel, char* error, int size) {
    CAFE_FORWARD(PQcancel, cancel, error, size);
}
void PQfreeCancel(PGcancel* cancel) { CAFE_FORWARD(PQfreeCancel, cancel); }

PGresult* PQexec(PGconn* connection, const char* query) { CAFE_FORWARD(PQexec, connection, query); }
PGresult* PQexecParams(PGconn* connection, const char* command, int count, const Oid* types,
                       const char* const* values, const int* lengths, const int* formats,
                       int result_format) {
    CAFE_FORWARD(PQexecParams, connection, command, count, types, values, lengths, formats,
                 result_format);
}
PGresult* PQexecPrepared(PGconn* connection, const char* name, int count, const char* const* values,
                         const int* lengths, const int* formats, int result_format) {
    CAFE_FORWARD(PQexecPrepared, connection, name, count, values, lengths, formats, result_format);
}
int PQsendQueryParams(PGconn* connection, const char* command, int count, const Oid* types,
                      const char* const* values, const int* lengths, const int* formats,
                      int result_format) {
    CAFE_FORWARD(PQsendQueryParams, connection, command, count, types, values, lengths, formats,
                 result_format);
}
PGresult* PQgetResult(PGconn* connection) { CAFE_FORWARD(PQgetResult, connection); }
void PQclear(PGresult* result) { CAFE_FORWARD(PQclear, result); }

ExecStatusType PQresultStatus(const PGresult* result) { CAFE_FORWARD(PQresultStatus, result); }
char* PQresultErrorField(const PGresult* result, int field) {
    CAFE_FORWARD(PQresultErrorField, result, field);
}
int PQntuples(const PGresult* result) { CAFE_FORWARD(PQntuples, result); }
int PQnfields(const PGresult* result) { CAFE_FORWARD(PQnfields, result); }
char* PQfname(const PGresult* result, int column) { CAFE_FORWARD(PQfname, result, column); }
Oid PQftype(const PGresult* result, int column) { CAFE_FORWARD(PQftype, result, column); }
char* PQgetvalue(const PGresult* result, int row, int column) {
    CAFE_FORWARD(PQgetvalue, result, row, column);
}
int PQgetlength(const PGresult* result, int row, int column) {
    CAFE_FORWARD(PQgetlength, result, row, column);
}
int PQgetisnull(const PGresult* result, int row, int column) {
    CAFE_FORWARD(PQgetisnull, result, row, column);
}

}  // extern "C"
