// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list's reads.
#include "records/invoice_list_reads.h"

#include "store/dialect.h"
#include "store/read_rows.h"
#include "store/sql.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace records {
namespace {

// Every read of the list walks the created_date index, whose entries end in the id, so the
// order needs no sorting and a page far down costs no more than the first. The position is
// written as a range on the date and a test of the id rather than as a row value, which SQLite
// checks more slowly on every row it walks.
#define LIST_COLUMNS                                                                     \
    "SELECT i.id, i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, " \
    "u.username, i.created_date FROM invoices i JOIN users u ON u.id = i.created_by "
#define LIST_ORDER " ORDER BY i.created_date DESC, i.id DESC "
#define SEARCHED "(i.invoice_number LIKE ? OR i.customer_name LIKE ? OR i.customer_phone LIKE ?)"
// The same, and the number typed without a till code found with one.
#define SEARCHED_TILL                                                                   \
    "(i.invoice_number LIKE ? OR i.customer_name LIKE ? OR i.customer_phone LIKE ? OR " \
    "i.invoice_number LIKE ? OR i.invoice_number LIKE ?)"
// The file's LIKE ignores the case of ASCII letters only and knows no escape character; the
// server's is exact about case and takes a backslash as its escape. Its lower() under the C
// collation changes ASCII letters only, and an empty ESCAPE turns the escape off.
#define SERVER_LIKE(column) \
    "lower(" column " COLLATE \"C\") LIKE lower(CAST(? AS text) COLLATE \"C\") ESCAPE ''"
#define SEARCHED_ON_SERVER                                                     \
    "(" SERVER_LIKE("i.invoice_number") " OR " SERVER_LIKE("i.customer_name") \
    " OR " SERVER_LIKE("i.customer_phone") ")"
#define SEARCHED_TILL_ON_SERVER                                                \
    "(" SERVER_LIKE("i.invoice_number") " OR " SERVER_LIKE("i.customer_name") \
    " OR " SERVER_LIKE("i.customer_phone") " OR " SERVER_LIKE("i.invoice_number")       \
    " OR " SERVER_LIKE("i.invoice_number") ")"
#define AFTER "i.created_date <= ? AND (i.created_date < ? OR i.id < ?)"

const QString kFirstPage = QStringLiteral(LIST_COLUMNS LIST_ORDER "LIMIT ?");
const QString kNextPage = QStringLiteral(LIST_COLUMNS "WHERE " AFTER LIST_ORDER "LIMIT ?");
const QString kFirstSearchPage =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED LIST_ORDER "LIMIT ?");
const QString kNextSearchPage =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED " AND " AFTER LIST_ORDER "LIMIT ?");
const QString kEverySearchMatch = QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED LIST_ORDER);
const QString kFirstTillSearchPage =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_TILL LIST_ORDER "LIMIT ?");
const QString kNextTillSearchPage =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_TILL " AND " AFTER LIST_ORDER "LIMIT ?");
const QString kEveryTillSearchMatch =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_TILL LIST_ORDER);
const QString kFirstSearchPageOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_ON_SERVER LIST_ORDER "LIMIT ?");
const QString kNextSearchPageOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_ON_SERVER " AND " AFTER LIST_ORDER "LIMIT ?");
const QString kEverySearchMatchOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_ON_SERVER LIST_ORDER);
const QString kFirstTillSearchPageOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_TILL_ON_SERVER LIST_ORDER "LIMIT ?");
const QString kNextTillSearchPageOnServer = QStringLiteral(
    LIST_COLUMNS "WHERE " SEARCHED_TILL_ON_SERVER " AND " AFTER LIST_ORDER "LIMIT ?");
const QString kEveryTillSearchMatchOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE " SEARCHED_TILL_ON_SERVER LIST_ORDER);

// The ids travel as one bound JSON array, so one fixed statement reads any page.
const QString kById = QStringLiteral(LIST_COLUMNS "WHERE i.id IN (SELECT value FROM json_each(?))");
const QString kByIdOnServer = QStringLiteral(
    LIST_COLUMNS
    "WHERE i.id IN (SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST(? AS json)))");

// A range of the unique index on invoice_number: the numbers that begin with the bound text.
const QString kNumberRange =
    QStringLiteral(LIST_COLUMNS "WHERE i.invoice_number >= ? AND i.invoice_number < ? LIMIT ?");
// The expression index on the numbers' last six characters.
const QString kNumberTail =
    QStringLiteral(LIST_COLUMNS "WHERE substr(i.invoice_number, -6) = ? LIMIT ?");
// The server's substr does not count from the end; its index is on right(invoice_number, 6).
const QString kNumberTailOnServer =
    QStringLiteral(LIST_COLUMNS "WHERE right(i.invoice_number, 6) = ? LIMIT ?");

const QString kListPositions = QStringLiteral(
    "SELECT i.created_date, i.id FROM invoices i JOIN users u ON u.id = i.created_by" LIST_ORDER);

#undef LIST_COLUMNS
#undef LIST_ORDER
#undef SEARCHED
#undef SEARCHED_TILL
#undef SERVER_LIKE
#undef SEARCHED_ON_SERVER
#undef SEARCHED_TILL_ON_SERVER
#undef AFTER

// Above every character: a number that begins with the prefix sorts below prefix + this.
const QString kPastEveryCharacter = QString::fromUcs4(U"\U0010FFFF", 1);

// How often the count hands its progress to the screen: the rows added at a time cost the
// screen's thread in proportion, so they come in small steps.
constexpr qint64 kCountProgressRows = 32768;
// How soon a search hands its matches to the screen, which waits for them.
constexpr qint64 kProgressMs = 50;
constexpr int kLargestBunch = 4096;

// A row of the list: a query's current row or a row read whole (store::ReadRow).
template <typename Row>
ListedInvoice listed_from(const Row& row) {
    return {row.value(0).toLongLong(),
            row.value(1).toString(),
            row.value(2),
            row.value(3),
            row.value(4),
            row.value(5).toString(),
            row.value(6)};
}

// A step past the last row, or the failure that ended the rows early (an interrupt among them).
bool next_row(QSqlQuery& query) {
    if (query.next()) return true;
    const QSqlError error = query.lastError();
    if (error.isValid()) {
        throw store::SqlError(store::engine_text(error));
    }
    return false;
}

// A page of the list, read whole.
QList<ListedInvoice> listed_rows(const QSqlDatabase& db, const QString& sql,
                                 const QVariantList& values) {
    QList<ListedInvoice> rows;
    store::visit_rows(db, sql, values,
                      [&](const store::ReadRow& row) { rows.append(listed_from(row)); });
    return rows;
}

QList<ListedInvoice> all_rows(QSqlQuery& query) {
    QList<ListedInvoice> rows;
    while (next_row(query)) rows.append(listed_from(query));
    return rows;
}

// Newest first; the later id first within one second.
bool listed_before(const ListedInvoice& a, const ListedInvoice& b) {
    const QString a_date = a.created_date.toString();
    const QString b_date = b.created_date.toString();
    if (a_date != b_date) return a_date > b_date;
    return a.id > b.id;
}

QString ascii_case(const QString& text, bool upper) {
    QString changed = text;
    for (QChar& c : changed) {
        if (c.unicode() < 128) c = upper ? c.toUpper() : c.toLower();
    }
    return changed;
}

bool six_digits(const QString& text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

constexpr int kLastTill = 99;

// A typed number without its till code: the prefix as the program writes it and what follows.
struct UntilledNumber {
    QString prefix;
    QString rest;
};

std::optional<UntilledNumber> untilled_number(const QString& search) {
    static const QRegularExpression date_and_time(QStringLiteral("^[0-9]{3,8}(-[0-9]{0,6})?$"));
    const QString upper = ascii_case(search, true);
    for (const QString& prefix : {QStringLiteral("QINV-"), QStringLiteral("INV-")}) {
        if (!upper.startsWith(prefix)) continue;
        const QString rest = upper.mid(prefix.size());
        if (!date_and_time.match(rest).hasMatch()) return std::nullopt;
        return UntilledNumber{prefix, rest};
    }
    return std::nullopt;
}

// The statements of a search and the values they bind before the position.
struct SearchStatements {
    const QString& first_page;
    const QString& next_page;
    const QString& every_match;
    QVariantList values;
};

SearchStatements search_statements(const QSqlDatabase& db, const QString& search) {
    const store::Dialect& dialect = store::Dialect::of(db);
    const QString pattern = QLatin1Char('%') + search + QLatin1Char('%');
    const std::optional<UntilledNumber> number = untilled_number(search);
    if (!number)
        return {dialect.twin(kFirstSearchPage, kFirstSearchPageOnServer),
                dialect.twin(kNextSearchPage, kNextSearchPageOnServer),
                dialect.twin(kEverySearchMatch, kEverySearchMatchOnServer),
                {pattern, pattern, pattern}};
    // A till code of one character or two between the prefix and the date; a number without
    // one has eight digits there, so these never match it.
    const QString one =
        QLatin1Char('%') + number->prefix + QStringLiteral("_-") + number->rest + QLatin1Char('%');
    const QString two =
        QLatin1Char('%') + number->prefix + QStringLiteral("__-") + number->rest + QLatin1Char('%');
    return {dialect.twin(kFirstTillSearchPage, kFirstTillSearchPageOnServer),
            dialect.twin(kNextTillSearchPage, kNextTillSearchPageOnServer),
            dialect.twin(kEveryTillSearchMatch, kEveryTillSearchMatchOnServer),
            {pattern, pattern, pattern, one, two}};
}

}  // namespace

QList<ListedInvoice> read_list_page(const QSqlDatabase& db, const std::optional<QString>& search,
                                    const std::optional<ListPosition>& after, int limit) {
    QVariantList values;
    const QString* sql = after ? &kNextPage : &kFirstPage;
    if (search) {
        const SearchStatements searched = search_statements(db, *search);
        values = searched.values;
        sql = after ? &searched.next_page : &searched.first_page;
    }
    if (after) values << after->created_date << after->created_date << after->id;
    values << limit;
    return listed_rows(db, *sql, values);
}

QList<ListedInvoice> read_invoices_by_id(const QSqlDatabase& db, const QList<qint64>& ids) {
    QStringList numbers;
    for (const qint64 id : ids) numbers << QString::number(id);
    QHash<qint64, ListedInvoice> found;
    for (const ListedInvoice& invoice :
         listed_rows(db, store::Dialect::of(db).twin(kById, kByIdOnServer),
                     {QLatin1Char('[') + numbers.join(u',') + QLatin1Char(']')}))
        found.insert(invoice.id, invoice);
    QList<ListedInvoice> rows;
    for (const qint64 id : ids) {
        const auto it = found.constFind(id);
        if (it != found.cend()) rows.append(*it);
    }
    return rows;
}

QStringList number_prefixes(const QString& search) {
    if (search.isEmpty() || search.contains(u'%') || search.contains(u'_')) return {};
    const QString upper = ascii_case(search, true);
    QStringList prefixes{search, upper, ascii_case(search, false)};
    // A quick invoice's number is a standard one's with a Q before it.
    if (upper.startsWith(QStringLiteral("INV-"))) prefixes << QLatin1Char('Q') + upper;
    prefixes.removeDuplicates();
    return prefixes;
}

QStringList till_coded_prefixes(const QString& search) {
    const std::optional<UntilledNumber> number = untilled_number(search);
    if (!number) return {};
    QStringList prefixes;
    for (int till = 1; till <= kLastTill; ++till) {
        const QString coded = QString::number(till) + QLatin1Char('-') + number->rest;
        prefixes << number->prefix + coded;
        // A quick invoice's number is a standard one's with a Q before it.
        if (number->prefix == QStringLiteral("INV-")) prefixes << QStringLiteral("QINV-") + coded;
    }
    return prefixes;
}

QList<ListedInvoice> read_number_matches(const QSqlDatabase& db, const QString& search, int most) {
    // Every number in a range begins with a text that holds the search and no wildcard, so it
    // matches the search's LIKE, or with the search and a till code of one or two digits after
    // its prefix, which the search's till patterns match; so does a number ending in the six
    // digits searched for.
    QList<ListedInvoice> found;
    const QStringList prefixes = number_prefixes(search) + till_coded_prefixes(search);
    if (!prefixes.isEmpty()) {
        store::PreparedQuery range(db, kNumberRange);
        for (const QString& prefix : prefixes) {
            QSqlQuery& query = range.run({prefix, prefix + kPastEveryCharacter, most + 1});
            found << all_rows(query);
            if (found.size() > most) return {};
        }
    }
    if (six_digits(search)) {
        QSqlQuery query = store::run_query(
            db, store::Dialect::of(db).twin(kNumberTail, kNumberTailOnServer), {search, most + 1});
        found << all_rows(query);
    }
    std::sort(found.begin(), found.end(), listed_before);
    found.erase(
        std::unique(found.begin(), found.end(),
                    [](const ListedInvoice& a, const ListedInvoice& b) { return a.id == b.id; }),
        found.end());
    if (found.size() > most) return {};
    return found;
}

qint64 walk_list_positions(
    const QSqlDatabase& db, int page_rows,
    const std::function<void(const QList<ListPosition>& positions, qint64 counted)>& progress) {
    QSqlQuery query = store::run_query(db, kListPositions);
    QList<ListPosition> positions;
    qint64 counted = 0;
    qint64 reported = 0;
    while (next_row(query)) {
        ++counted;
        if (counted % page_rows == 0) {
            positions.append({query.value(0), query.value(1).toLongLong()});
            if (counted - reported >= kCountProgressRows) {
                progress(positions, counted);
                positions.clear();
                reported = counted;
            }
        }
    }
    if (counted != reported) progress(positions, counted);
    return counted;
}

qint64 stream_search(const QSqlDatabase& db, const QString& search, int first_bunch,
                     const std::function<void(const QList<ListedInvoice>& bunch)>& deliver) {
    const SearchStatements searched = search_statements(db, search);
    QSqlQuery query = store::run_query(db, searched.every_match, searched.values);
    QList<ListedInvoice> bunch;
    qint64 matches = 0;
    int wanted = first_bunch;
    QElapsedTimer since_delivery;
    since_delivery.start();
    while (next_row(query)) {
        bunch.append(listed_from(query));
        ++matches;
        // Rare matches reach the screen as they are found, common ones in growing bunches.
        if (bunch.size() >= wanted || since_delivery.elapsed() >= kProgressMs) {
            deliver(bunch);
            bunch.clear();
            wanted = std::min(wanted * 2, kLargestBunch);
            since_delivery.restart();
        }
    }
    if (!bunch.isEmpty()) deliver(bunch);
    return matches;
}

}  // namespace records
