// SPDX-License-Identifier: GPL-3.0-or-later
// The file's rows streamed into the server in batches of prepared multi-row inserts, checked
// value by value on the way, then compared side by side before the one commit.
#include "store/migration.h"

#include "store/backup_files.h"
#include "store/bidi_text.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/server_database.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <memory>

namespace store {
namespace {

// Rows sent in one insert: few enough statements to make 100,000 invoices a matter of seconds,
// few enough values that a statement stays small.
constexpr int kBatchRows = 500;

// The highest id SQLite's AUTOINCREMENT gave out, deleted rows included.
const QString kFileSequence = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?");
const QString kMoveSequence =
    QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?, ?)");
const QString kInvoiceRows =
    QStringLiteral("SELECT id, invoice_number, total_amount FROM invoices ORDER BY id");

// What a column of the program may hold; the server's column types allow nothing else.
enum class Kind {
    Id,           // a whole number, the row's key
    WholeOrNull,  // a reference to another row, a flag, a quantity
    Amount,       // a number of tomans, whole or not
    Text,
};

Kind kind_of(const QString& column) {
    if (column == QLatin1String("id")) return Kind::Id;
    static const QStringList whole{QStringLiteral("created_by"), QStringLiteral("invoice_id"),
                                   QStringLiteral("product_id"), QStringLiteral("is_admin"),
                                   QStringLiteral("quantity")};
    static const QStringList amounts{QStringLiteral("price"), QStringLiteral("total_amount"),
                                     QStringLiteral("unit_price"), QStringLiteral("total_price")};
    if (whole.contains(column)) return Kind::WholeOrNull;
    if (amounts.contains(column)) return Kind::Amount;
    return Kind::Text;
}

// Statements over the program's own table and column names, which come from program_tables()
// and never from input.
QString select_rows(const ProgramTable& table) {
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY id")
        .arg(table.columns.join(QStringLiteral(", ")), table.name);
}

QString insert_rows(const ProgramTable& table, int rows) {
    QStringList marks(table.columns.size(), QStringLiteral("?"));
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table.name, table.columns.join(QStringLiteral(", ")),
             QStringList(rows, row).join(QLatin1Char(',')));
}

QString count_rows(const QString& table) {
    return QStringLiteral("SELECT count(*) FROM %1").arg(table);
}

QString highest_id(const QString& table) {
    return QStringLiteral("SELECT max(id) FROM %1").arg(table);
}

QString shown_value(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("داده‌ای دودویی از %1 بایت")
            .arg(value.toByteArray().size());
    const QString text = value.toString();
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

[[noreturn]] void refuse_value(const QString& table, const QVariant& id, const QString& column,
                               const QVariant& value) {
    throw MigrationRefused(
        QStringLiteral("مقداری از نوع نادرست در جدول %1، ردیف با شناسهٔ %2، ستون %3: «%4»؛ "
                       "هیچ چیز منتقل نشد.")
            .arg(left_to_right(table), left_to_right(shown_value(id)), left_to_right(column),
                 isolate_auto(shown_value(value))));
}

// The file's value as the server's column takes it, or nothing when it is of the wrong kind.
// SQLite keeps the storage class of each value: an INTEGER column holds a real or a text that was
// no whole number, a REAL column a text that was no number.
std::optional<QVariant> server_value(Kind kind, const QVariant& value, bool is_null) {
    const int type = value.typeId();
    const bool whole = type == QMetaType::LongLong || type == QMetaType::Int;
    switch (kind) {
        case Kind::Id:
            if (is_null || !whole) return std::nullopt;
            return value.toLongLong();
        case Kind::WholeOrNull:
            if (is_null) return QVariant();
            if (!whole) return std::nullopt;
            return value.toLongLong();
        case Kind::Amount:
            if (is_null) return QVariant();
            if (!whole && type != QMetaType::Double) return std::nullopt;
            return value.toDouble();
        case Kind::Text:
            if (is_null) return QVariant();
            if (type != QMetaType::QString) return std::nullopt;
            return value;
    }
    return std::nullopt;
}

void require_program_tables(const QSqlDatabase& file) {
    const Dialect& dialect = Dialect::of(file);
    QStringList missing;
    for (const ProgramTable& table : program_tables()) {
        const QStringList found = dialect.table_columns(file, table.name);
        for (const QString& column : table.columns) {
            if (!found.contains(column)) missing << table.name + QLatin1Char('.') + column;
        }
    }
    if (!missing.isEmpty())
        throw MigrationRefused(QStringLiteral("این فایل داده این برنامه نیست: %1 (ستون‌های %2 را "
                                              "ندارد)")
                                   .arg(left_to_right(file.databaseName()),
                                        left_to_right(missing.join(QStringLiteral(", ")))));
}

// Streams one table's rows into the server in batches, checking each value on the way.
void copy_table(const QSqlDatabase& file, const QSqlDatabase& server, const ProgramTable& table) {
    QList<Kind> kinds;
    for (const QString& column : table.columns) kinds << kind_of(column);
    const qsizetype width = table.columns.size();
    PreparedQuery full_batch(server, insert_rows(table, kBatchRows));
    QVariantList values;
    values.reserve(kBatchRows * width);
    int rows = 0;

    QSqlQuery source(file);
    source.setForwardOnly(true);
    if (!source.exec(select_rows(table)))
        throw SqlError(engine_text(source.lastError()), source.lastError().nativeErrorCode());
    while (source.next()) {
        for (int column = 0; column < width; ++column) {
            const QVariant value = source.value(column);
            const auto converted = server_value(kinds[column], value, source.isNull(column));
            if (!converted) refuse_value(table.name, source.value(0), table.columns[column], value);
            values << *converted;
        }
        if (++rows == kBatchRows) {
            full_batch.run(values);
            values.clear();
            rows = 0;
        }
    }
    if (source.lastError().isValid())
        throw SqlError(engine_text(source.lastError()), source.lastError().nativeErrorCode());
    if (rows > 0) PreparedQuery(server, insert_rows(table, rows)).run(values);
}

// The next id the server gives is past every id the file gave out, deleted ones included, as
// SQLite's AUTOINCREMENT promises.
void move_sequence(const QSqlDatabase& file, const QSqlDatabase& server, const QString& table) {
    const qint64 highest = std::max(query_value(file, highest_id(table)).toLongLong(),
                                    query_value(file, kFileSequence, {table}).toLongLong());
    if (highest > 0)
        run_query(server, kMoveSequence, {table, highest, true});
    else
        run_query(server, kMoveSequence, {table, 1, false});
}

}  // namespace

MigrationRefused::MigrationRefused(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

QList<TableCount> compare_sides(const QSqlDatabase& file, const QSqlDatabase& server,
                                std::optional<QString>& difference) {
    difference.reset();
    QList<TableCount> counts;
    for (const ProgramTable& table : program_tables()) {
        const TableCount count{table.name, query_value(file, count_rows(table.name)).toLongLong(),
                               query_value(server, count_rows(table.name)).toLongLong()};
        counts << count;
        if (count.in_file != count.on_server && !difference)
            difference = QStringLiteral("جدول %1 در فایل %2 ردیف و روی سرور %3 ردیف دارد")
                             .arg(left_to_right(table.name))
                             .arg(count.in_file)
                             .arg(count.on_server);
    }
    if (difference) return counts;
    QSqlQuery in_file(file);
    in_file.setForwardOnly(true);
    QSqlQuery on_server(server);
    on_server.setForwardOnly(true);
    if (!in_file.exec(kInvoiceRows))
        throw SqlError(engine_text(in_file.lastError()), in_file.lastError().nativeErrorCode());
    if (!on_server.exec(kInvoiceRows))
        throw SqlError(engine_text(on_server.lastError()), on_server.lastError().nativeErrorCode());
    for (;;) {
        const bool file_row = in_file.next();
        const bool server_row = on_server.next();
        if (!file_row && !server_row) break;
        const QVariant id = file_row ? in_file.value(0) : on_server.value(0);
        if (file_row != server_row ||
            in_file.value(0).toLongLong() != on_server.value(0).toLongLong() ||
            in_file.value(1).toString() != on_server.value(1).toString() ||
            in_file.value(2).toDouble() != on_server.value(2).toDouble()) {
            difference = QStringLiteral("فاکتور با شناسهٔ %1 روی سرور با فایل یکی نیست")
                             .arg(left_to_right(id.toString()));
            break;
        }
    }
    return counts;
}

QList<TableCount> copy_file_to_server(const QSqlDatabase& file, const QSqlDatabase& server) {
    require_program_tables(file);
    const Dialect& dialect = Dialect::of(server);
    try {
        dialect.check_database(server);
        refuse_unless_empty(server);
    } catch (const SqlError& refusal) {
        throw MigrationRefused(refusal.text());
    }
    // One read of the file, so that both the copy and the comparison see the same rows.
    Transaction reading(file);
    Transaction writing(server);
    for (const ProgramTable& table : program_tables())
        run_unprepared(server, dialect.create_table(table.name));
    for (const ProgramTable& table : program_tables()) {
        copy_table(file, server, table);
        move_sequence(file, server, table.name);
    }
    // Built over the whole table at once, faster than kept up row by row.
    for (const QString& index : dialect.index_names())
        run_unprepared(server, dialect.create_index(index));
    std::optional<QString> difference;
    const QList<TableCount> counts = compare_sides(file, server, difference);
    if (difference) throw MigrationRefused(*difference + QStringLiteral("؛ هیچ چیز منتقل نشد."));
    writing.commit();
    return counts;
}

QString retire_migrated_file(const QString& path, const QDate& today) {
    const QString base =
        path + QStringLiteral(".migrated-") + today.toString(QStringLiteral("yyyyMMdd"));
    QString target = base;
    const QStringList journals{QStringLiteral("-journal"), QStringLiteral("-wal"),
                               QStringLiteral("-shm")};
    const auto taken = [&](const QString& name) {
        if (QFileInfo::exists(name)) return true;
        for (const QString& journal : journals) {
            if (QFileInfo::exists(name + journal)) return true;
        }
        return false;
    };
    for (int counter = 2; taken(target); ++counter)
        target = base + QLatin1Char('-') + QString::number(counter);
    rename_or_throw(path, target);
    for (const QString& journal : journals) {
        if (QFileInfo::exists(path + journal)) rename_or_throw(path + journal, target + journal);
    }
    return target;
}

}  // namespace store
