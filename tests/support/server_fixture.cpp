// SPDX-License-Identifier: GPL-3.0-or-later
// The cafe files and server databases of the server tests.
#include "support/server_fixture.h"

#include "store/database.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QUuid>

namespace test_support {

// Sets up cafe files and server databases for tests, fills a file with varied rows and reads
// tables back as text for comparing. Connection names come from Connections, whose destructor
// closes and removes them all; handles held elsewhere should be gone by then, since Qt warns about
// a connection still in use. ServerSide, location_of and url_of dereference postgres_server()
// unchecked, so a test must have made sure of the server first.
Connections::~Connections() {
    for (const QString& name : std::as_const(m_names)) {
        // The false keeps Qt from reopening the connection just to close it. The temporary handle
        // is gone at the end of the statement, before removeDatabase runs.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QString Connections::add() {
    // The name is noted before anything is opened under it, so a connection that fails to open is
    // still removed at the end.
    m_names << QUuid::createUuid().toString();
    return m_names.last();
}

// The members are initialised in their declared order: the database must exist before db can
// connect to it.
ServerSide::ServerSide(Connections& connections, const QString& create_options)
    : database(std::make_unique<ServerDatabase>(*postgres_server(), create_options)),
      db(database->connect(connections.add())) {
    // connect() sets nothing on the connection, so the dialect prepares it here before a test uses
    // it.
    store::Dialect::of(db).prepare_connection(db);
}

store::ServerLocation location_of(const ServerDatabase& database) {
    const PostgresServer server = *postgres_server();
    store::ServerLocation location;
    location.host = server.socket_folder;
    location.user = server.user;
    location.database = database.name();
    return location;
}

QString url_of(const ServerDatabase& database) {
    const PostgresServer server = *postgres_server();
    // The host part of the URL is left empty because the server listens on a socket; its folder
    // travels in the host parameter instead.
    return QStringLiteral("postgresql:///%1?host=%2&user=%3")
        .arg(database.name(), server.socket_folder, server.user);
}

QSqlDatabase new_cafe_file(Connections& connections, const QString& path) {
    QSqlDatabase db = store::open_database(connections.add(), path);
    store::init_database(db, [] { return std::optional<QString>(QStringLiteral("secret")); });
    return db;
}

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    store::run_query(db, sql, values);
}

void fill_every_kind_of_row(const QSqlDatabase& file) {
    // The statements below name rows by literal id, so the order of the inserts matters. The
    // seeded user has id 1, so these two become 2 and 3.
    run(file, "INSERT INTO users (username, password, is_admin) VALUES (?, ?, 0)",
        {QStringLiteral("مریم"), QStringLiteral("digest-1")});
    run(file, "INSERT INTO users (username, password, is_admin) VALUES (?, ?, 0)",
        {QStringLiteral("رفته"), QStringLiteral("digest-2")});
    run(file, "INSERT INTO products (name, price, created_by) VALUES (?, ?, 1)",
        {QStringLiteral("چای"), 25000});
    run(file, "INSERT INTO products (name, price, created_by) VALUES (?, ?, 2)",
        {QStringLiteral("قهوهٔ ترک «ویژه»"), 48000.5});
    run(file, "INSERT INTO products (name, price, created_by) VALUES (?, ?, 1)",
        {QStringLiteral("کیک (حذف‌شده)"), 30000});
    const QString invoice = QStringLiteral(
        "INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, "
        "created_by, created_date) VALUES (?, ?, ?, ?, ?, ?)");
    // The totals agree with the lines added below: two at 25000 make 50000 here, and 48000.5 plus
    // 30000 make the 78000.5 of invoice 2.
    run(file, invoice,
        {"INV-14040801-120000", QStringLiteral("علی رضایی"), QVariant(), 50000, 2,
         "2025-10-23 08:30:00"});
    run(file, invoice,
        {"QINV-14040801-120501", QVariant(), "+98 912 000 1122", 78000.5, 3,
         "2025-10-23 08:35:01"});
    run(file, invoice,
        {"INV-14040802-090000", QStringLiteral(" Sara \"O'Neil\" \\ 100%, {VIP} "), "021-8888",
         30000, 1, "2025-10-24 05:30:00"});
    // Invoice 4 and its line, number 5, exist only to be deleted, which leaves the next ids at 5
    // and 6 while the highest ones present are 3 and 4.
    run(file, invoice, {"INV-14040802-100000", "x", QVariant(), 1, 1, "2025-10-24 06:30:00"});
    const QString line = QStringLiteral(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price) "
        "VALUES (?, ?, ?, ?, ?)");
    run(file, line, {1, 1, 2, 25000, 50000});
    run(file, line, {2, 2, 1, 48000.5, 48000.5});
    run(file, line, {2, 3, 1, 30000, 30000});
    run(file, line, {3, 3, 1, 30000, 30000});
    run(file, line, {4, 1, 1, 1, 1});
    run(file, "DELETE FROM products WHERE id = 3");
    run(file, "DELETE FROM users WHERE id = 3");
    // The line goes before its invoice, so it never refers to a missing one.
    run(file, "DELETE FROM invoice_items WHERE invoice_id = 4");
    run(file, "DELETE FROM invoices WHERE id = 4");
    run(file,
        "UPDATE cafe_settings SET cafe_name = ?, cafe_address = ?, logo_path = ?, "
        "instagram_id = ?, phone_number = ? WHERE id = 1",
        {QStringLiteral("کافه نارنج"), QStringLiteral("تهران، خیابان ولیعصر"), "/srv/cafe/logo.png",
         "NULL", ""});
}

QList<QStringList> rows_of(const QSqlDatabase& db, const QString& table) {
    const QStringList columns = store::Dialect::of(db).table_columns(db, table);
    QSqlQuery query = store::run_query(
        db, QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns.join(", "), table));
    // Rows are compared by position, hence the fixed order by id and the column list taken from
    // the dialect.
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            // Null is tested before the type, since a null number would otherwise read as 0. The
            // marker also keeps it apart from an empty text and from the text NULL, both of which
            // the filled file holds.
            if (query.isNull(i))
                row << QStringLiteral("<null>");
            else if (value.typeId() == QMetaType::Double)
                row << QString::number(value.toDouble(), 'g', 17);
            else
                row << value.toString();
        }
        rows << row;
    }
    return rows;
}

}  // namespace test_support
