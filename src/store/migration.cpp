// SPDX-License-Identifier: GPL-3.0-or-later
// The file's rows streamed into the server in batches of prepared multi-row inserts, checked
// value by value on the way, then compared side by side before the one commit.
#include "store/migration.h"

#include "store/added_tables.h"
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
constexpr int kBatchRows = 5000;

// The highest id SQLite's AUTOINCREMENT gave out, deleted rows included.
const QString kFileSequence = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?");
const QString kMoveSequence =
    QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?, ?)");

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

// A table the copy moves: the five, then each of the added tables that the file has, with what
// each column may hold.
struct CopiedTable {
    ProgramTable table;
    QList<Kind> kinds;
};

Kind kind_of(ColumnType type) {
    switch (type) {
        case ColumnType::Key:
            return Kind::Id;
        case ColumnType::Integer:
            return Kind::WholeOrNull;
        case ColumnType::Real:
            return Kind::Amount;
        case ColumnType::Text:
        case ColumnType::Stamp:
            break;
    }
    return Kind::Text;
}

QList<CopiedTable> copied_tables(const QSqlDatabase& file, const QList<MovedTable>& more) {
    QList<CopiedTable> tables;
    for (const ProgramTable& table : program_tables()) {
        QList<Kind> kinds;
        for (const QString& column : table.columns) kinds << kind_of(column);
        tables.append({table, kinds});
    }
    QList<AddedTable> added = added_tables();
    for (const MovedTable& moved : more) added << moved.table;
    for (const AddedTable& table : added) {
        if (!has_table(file, table.name)) continue;  // an older file: nothing to copy
        QList<Kind> kinds;
        for (const AddedColumn& column : table.columns) kinds << kind_of(column.type);
        tables.append({{table.name, table.column_names()}, kinds});
    }
    return tables;
}

// Statements over the program's own table and column names, which come from program_tables()
// and never from input.
QString select_rows(const ProgramTable& table) {
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY id")
        .arg(table.columns.join(QStringLiteral(", ")), table.name);
}

// The server's array type for a column's values.
QString array_type(Kind kind) {
    switch (kind) {
        case Kind::Id:
        case Kind::WholeOrNull:
            return QStringLiteral("bigint[]");
        case Kind::Amount:
            return QStringLiteral("double precision[]");
        case Kind::Text:
            break;
    }
    return QStringLiteral("text[]");
}

// A batch of rows goes as one array a column: the server parses a few long values faster than
// thousands of short ones.
QString insert_rows(const ProgramTable& table, const QList<Kind>& kinds) {
    QStringList arrays;
    for (const Kind kind : kinds) arrays << QStringLiteral("?::") + array_type(kind);
    return QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
        .arg(table.name, table.columns.join(QStringLiteral(", ")),
             arrays.join(QStringLiteral(", ")));
}

// Appends a value to an array's text form: NULL bare, numbers as they read back exactly, texts
// quoted with their quotes and backslashes escaped.
void append_element(QString& array, const QVariant& value) {
    if (!array.isEmpty()) array += QLatin1Char(',');
    if (value.isNull()) {
        array += QLatin1String("NULL");
    } else if (value.typeId() == QMetaType::LongLong) {
        array += QString::number(value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        array += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    } else {
        QString text = value.toString();
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('"'), QLatin1String("\\\""));
        array += QLatin1Char('"') + text + QLatin1Char('"');
    }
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
        throw MigrationRefused(
            QStringLiteral(
                "این فایل داده این برنامه نیست: %1 (ستون‌های %2 "
                "را "
                "ندارد)")
                .arg(left_to_right(file.databaseName()),
                     left_to_right(missing.join(QStringLiteral(", ")))));
}

// Streams one table's rows into the server in batches, checking each value on the way.
void copy_table(const QSqlDatabase& file, const QSqlDatabase& server, const CopiedTable& copied) {
    const ProgramTable& table = copied.table;
    const QList<Kind>& kinds = copied.kinds;
    const qsizetype width = table.columns.size();
    PreparedQuery insert(server, insert_rows(table, kinds));
    QStringList arrays(width);
    int rows = 0;
    const auto send = [&] {
        QVariantList values;
        for (QString& array : arrays) {
            values << QLatin1Char('{') + array + QLatin1Char('}');
            array.clear();
        }
        insert.run(values);
        rows = 0;
    };

    QSqlQuery source(file);
    source.setForwardOnly(true);
    if (!source.exec(select_rows(table)))
        throw SqlError(engine_text(source.lastError()), source.lastError().nativeErrorCode());
    while (source.next()) {
        for (int column = 0; column < width; ++column) {
            const QVariant value = source.value(column);
            const auto converted = server_value(kinds[column], value, source.isNull(column));
            if (!converted) refuse_value(table.name, source.value(0), table.columns[column], value);
            append_element(arrays[column], *converted);
        }
        if (++rows == kBatchRows) send();
    }
    if (source.lastError().isValid())
        throw SqlError(engine_text(source.lastError()), source.lastError().nativeErrorCode());
    if (rows > 0) send();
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

// Whether the server's value in `column` is the file's, as the column holds it.
bool same_value(Kind kind, const QSqlQuery& in_file, const QSqlQuery& on_server, int column) {
    const bool file_null = in_file.isNull(column);
    if (file_null || on_server.isNull(column)) return file_null == on_server.isNull(column);
    const QVariant a = in_file.value(column);
    const QVariant b = on_server.value(column);
    switch (kind) {
        case Kind::Id:
        case Kind::WholeOrNull:
            return a.toLongLong() == b.toLongLong();
        case Kind::Amount:
            return a.toDouble() == b.toDouble();
        case Kind::Text:
            break;
    }
    return a.toString() == b.toString();
}

QSqlQuery read_rows(const QSqlDatabase& db, const ProgramTable& table) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(select_rows(table)))
        throw SqlError(engine_text(query.lastError()), query.lastError().nativeErrorCode());
    return query;
}

// Both sides' rows in id order side by side, value by value: the first row that differs, as the
// text the user is shown.
std::optional<QString> first_different_row(const QSqlDatabase& file, const QSqlDatabase& server,
                                           const CopiedTable& copied) {
    const ProgramTable& table = copied.table;
    QSqlQuery in_file = read_rows(file, table);
    QSqlQuery on_server = read_rows(server, table);
    for (;;) {
        const bool file_row = in_file.next();
        const bool server_row = on_server.next();
        if (!file_row && !server_row) return std::nullopt;
        QString column;
        if (file_row != server_row) {
            column = table.columns.first();
        } else {
            for (int i = 0; i < table.columns.size() && column.isEmpty(); ++i) {
                if (!same_value(copied.kinds[i], in_file, on_server, i)) column = table.columns[i];
            }
        }
        if (column.isEmpty()) continue;
        const QString id = (file_row ? in_file : on_server).value(0).toString();
        const QString row = table.name == QLatin1String("invoices")
                                ? QStringLiteral("فاکتور با شناسهٔ %1").arg(left_to_right(id))
                                : QStringLiteral("ردیف با شناسهٔ %1 از جدول %2")
                                      .arg(left_to_right(id), left_to_right(table.name));
        return QStringLiteral("%1 روی سرور با فایل یکی نیست (ستون %2)")
            .arg(row, left_to_right(column));
    }
}

}  // namespace

MigrationRefused::MigrationRefused(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

QList<TableCount> compare_sides(const QSqlDatabase& file, const QSqlDatabase& server,
                                std::optional<QString>& difference, const QList<MovedTable>& more) {
    difference.reset();
    QList<TableCount> counts;
    const QList<CopiedTable> tables = copied_tables(file, more);
    for (const CopiedTable& copied : tables) {
        const ProgramTable& table = copied.table;
        const TableCount count{table.name, query_value(file, count_rows(table.name)).toLongLong(),
                               query_value(server, count_rows(table.name)).toLongLong()};
        counts << count;
        if (count.in_file != count.on_server && !difference)
            difference = QStringLiteral("جدول %1 در فایل %2 ردیف و روی سرور %3 ردیف دارد")
                             .arg(left_to_right(table.name))
                             .arg(count.in_file)
                             .arg(count.on_server);
    }
    for (const CopiedTable& copied : tables) {
        if (difference) break;
        difference = first_different_row(file, server, copied);
    }
    return counts;
}

QList<TableCount> copy_file_to_server(const QSqlDatabase& file, const QSqlDatabase& server,
                                      const MigrationSteps& step, const QList<MovedTable>& more) {
    const auto say = [&](const QString& text) {
        if (step) step(text);
    };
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
    // The added tables with their indexes, those the file lacks too, so the server is whole.
    for (const AddedTable& added : added_tables()) {
        for (const QString& statement : added_table_statements(server, added))
            run_unprepared(server, statement);
    }
    for (const MovedTable& moved : more) {
        for (const QString& statement : moved.server_statements) run_unprepared(server, statement);
    }
    for (const CopiedTable& copied : copied_tables(file, more)) {
        say(QStringLiteral("رونوشت جدول %1…").arg(left_to_right(copied.table.name)));
        copy_table(file, server, copied);
        move_sequence(file, server, copied.table.name);
    }
    // Built over the whole table at once, faster than kept up row by row.
    say(QStringLiteral("ساختن فهرست‌ها…"));
    for (const QString& index : dialect.index_names())
        run_unprepared(server, dialect.create_index(index));
    say(QStringLiteral("مقایسهٔ همهٔ ردیف‌های دو طرف…"));
    std::optional<QString> difference;
    const QList<TableCount> counts = compare_sides(file, server, difference, more);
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
