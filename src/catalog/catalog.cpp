// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue rules over the products table.
#include "catalog/catalog.h"

#include "store/persian_text.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"

#include <locale.h>
#include <stdlib.h>
#include <QChar>
#include <clocale>
#include <cmath>
#include <string>

namespace catalog {
namespace {

// Applies the catalogue's rules to the products table through fixed SQL texts with bound values. A
// typed price is first rewritten as plain ASCII, then converted, so digits of other scripts and
// the process locale cannot change its value. Adding, updating and removing follow one path: open
// a transaction, check the stored account and its rights, check the request, write, commit. A
// refusal returns before the commit, so nothing is kept, and an empty result means the change was
// made.
constexpr auto kListProducts = R"(
SELECT p.id, p.name, p.price, u.username, p.created_date
FROM products p LEFT JOIN users u ON p.created_by = u.id
ORDER BY p.id)";
constexpr auto kProductIds = "SELECT id FROM products ORDER BY id";
// BETWEEN includes both ends: ids 5 to 9 give at most five rows, and fewer where products were
// deleted.
constexpr auto kProductsBetween = R"(
SELECT p.id, p.name, p.price, u.username, p.created_date
FROM products p LEFT JOIN users u ON p.created_by = u.id
WHERE p.id BETWEEN ? AND ?
ORDER BY p.id)";
constexpr auto kAllNames = "SELECT name FROM products";
constexpr auto kFindByName = "SELECT id FROM products WHERE name = ? ORDER BY id LIMIT 1";
// Leaves out the product being edited, so that saving it under its unchanged name is not a clash
// with itself.
constexpr auto kFindOtherByName =
    "SELECT id FROM products WHERE name = ? AND id <> ? ORDER BY id LIMIT 1";
constexpr auto kInsertProduct = "INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)";
constexpr auto kOwnerOf = "SELECT created_by FROM products WHERE id = ?";
constexpr auto kUpdateProduct = "UPDATE products SET name = ?, price = ? WHERE id = ?";
constexpr auto kUsedByInvoiceLine = "SELECT 1 FROM invoice_items WHERE product_id = ? LIMIT 1";
constexpr auto kDeleteProduct = "DELETE FROM products WHERE id = ?";

QString sql(const char* text) { return QString::fromUtf8(text); }

// The typed number rewritten in ASCII ("-12.5e3"), or nothing when it is not of the accepted
// form: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits], blanks around it.
std::optional<std::string> ascii_number(const QString& text) {
    // Works on whole code points, since some scripts' digits take two UTF-16 units and would not
    // be recognised one unit at a time.
    const QList<uint> points = text.toUcs4();
    qsizetype at = 0;
    qsizetype end = points.size();
    while (at < end && QChar::isSpace(points[at])) ++at;
    while (end > at && QChar::isSpace(points[end - 1])) --end;

    std::string out;
    // Gives -1 both past the end and for a non-digit, so callers need no bounds check of their
    // own.
    auto digit_at = [&](qsizetype i) {
        return i < end && QChar::isDigit(points[i]) ? QChar::digitValue(points[i]) : -1;
    };
    auto take_sign = [&] {
        if (at < end && (points[at] == '+' || points[at] == '-')) out += char(points[at++]);
    };
    // Returns how many digits were taken, not their value, so that the caller can refuse an empty
    // run. "۱۲" appends "12" and returns 2.
    auto take_digits = [&] {
        int count = 0;
        for (int d; (d = digit_at(at)) >= 0; ++at, ++count) out += char('0' + d);
        return count;
    };

    take_sign();
    int mantissa_digits = take_digits();
    // Digits may stand on either side of the point: "5." and ".5" both count one digit and pass,
    // while "." alone counts none and is refused below.
    if (at < end && points[at] == '.') {
        out += '.';
        ++at;
        mantissa_digits += take_digits();
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (at < end && (points[at] == 'e' || points[at] == 'E')) {
        out += 'e';
        ++at;
        take_sign();
        if (take_digits() == 0) return std::nullopt;
    }
    // Anything left over refuses the whole text: "1,200" stops at the comma after one digit, and
    // is not read as 1.
    if (at != end) return std::nullopt;
    return out;
}

// strtod in the "C" locale, whatever locale the process runs in.
double c_strtod(const std::string& text) {
    // Made once, on the first call, and kept for the life of the process. Under a locale whose
    // decimal mark is a comma, plain strtod would read "12.5" as 12.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

std::optional<double> Catalog::parse_price(const QString& text) {
    const auto ascii = ascii_number(text);
    if (!ascii) return std::nullopt;
    const double value = c_strtod(*ascii);
    // The form alone does not bound the size: "1e999" is well formed but converts to infinity, and
    // is refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

// Reads columns by position, so both queries that feed it must select id, name, price, username
// and date in this order. A product without a matching user has a null username, which becomes an
// empty creator.
QList<ProductRow> product_rows(QSqlQuery& query) {
    QList<ProductRow> rows;
    while (query.next()) {
        rows.append(ProductRow{query.value(0).toLongLong(), query.value(1).toString(),
                               query.value(2).toDouble(), query.value(3).toString(),
                               query.value(4).toString()});
    }
    return rows;
}

}  // namespace

QList<ProductRow> Catalog::list() const {
    QSqlQuery query = store::run_query(m_db, sql(kListProducts));
    return product_rows(query);
}

QList<qint64> Catalog::ids() const {
    QSqlQuery query = store::run_query(m_db, sql(kProductIds));
    QList<qint64> ids;
    while (query.next()) ids.append(query.value(0).toLongLong());
    return ids;
}

QList<ProductRow> Catalog::rows_between(qint64 first_id, qint64 last_id) const {
    QSqlQuery query = store::run_query(m_db, sql(kProductsBetween), {first_id, last_id});
    return product_rows(query);
}

std::optional<qint64> Catalog::find_by_name(const QString& name) const {
    const QVariant id = store::query_value(m_db, sql(kFindByName), {name});
    if (id.isNull()) return std::nullopt;
    return id.toLongLong();
}

QSet<QString> Catalog::names() const {
    QSqlQuery query = store::run_query(m_db, sql(kAllNames));
    QSet<QString> names;
    while (query.next()) names.insert(query.value(0).toString());
    return names;
}

// The statement is built once here and each insert only binds new values.
ProductInserter::ProductInserter(const QSqlDatabase& db) : m_query(db, sql(kInsertProduct)) {}

void ProductInserter::insert(const QString& name, double price, const QVariant& created_by) {
    m_query.run({name, price, created_by});
}

void Catalog::insert(const QString& name, double price, const QVariant& created_by) {
    // Builds a new statement for each call; a loop over many products should keep one
    // ProductInserter instead.
    ProductInserter(m_db).insert(name, price, created_by);
}

// The first failing check decides the message: missing fields, then the price, then the name. A
// price of blanks only is not empty, so it is refused as not numeric. The name is compared exactly
// as typed, without trimming. The result holds the price on success and the refusal's text
// otherwise.
std::variant<double, QString> Catalog::check_fields(const QString& name, const QString& price_text,
                                                    std::optional<qint64> own_id) const {
    if (store::is_invisible(name) || price_text.isEmpty()) return kMissingFields;
    const auto price = parse_price(price_text);
    if (!price) return kPriceNotNumeric;
    const QVariant clash = own_id ? store::query_value(m_db, sql(kFindOtherByName), {name, *own_id})
                                  : store::query_value(m_db, sql(kFindByName), {name});
    if (!clash.isNull()) return kDuplicateName;
    return *price;
}

// The name check and the insert share one transaction. The owner written is the id from the stored
// account, not the one the session carries.
Refusal Catalog::add(const QString& name, const QString& price_text,
                     const std::optional<store::CurrentUser>& user) {
    store::Transaction transaction(m_db);
    // A product belongs to an account that exists; one deleted elsewhere adds nothing.
    const std::optional<store::CurrentUser> owner = store::stored_user(m_db, user);
    if (!owner) return store::kNoAccess;
    const auto checked = check_fields(name, price_text, std::nullopt);
    if (const QString* refusal = std::get_if<QString>(&checked)) return *refusal;
    insert(name, std::get<double>(checked), owner->id);
    transaction.commit();
    return std::nullopt;
}

// Administrators pass before the product is looked up, so true does not prove that the product
// exists. For other users, a missing product and one without an owner both give a null owner and
// so false.
bool Catalog::owns(qint64 product_id, const std::optional<store::CurrentUser>& user) const {
    // The stored row decides: a session may outlive its account or its rights.
    const std::optional<store::CurrentUser> acting = store::stored_user(m_db, user);
    if (!acting) return false;
    if (acting->admin()) return true;
    const QVariant owner = store::query_value(m_db, sql(kOwnerOf), {product_id});
    return !owner.isNull() && owner.toLongLong() == acting->id;
}

Refusal Catalog::check_can_edit(qint64 product_id,
                                const std::optional<store::CurrentUser>& user) const {
    if (!owns(product_id, user)) return kNotOwnerEdit;
    return std::nullopt;
}

Refusal Catalog::check_can_delete(qint64 product_id,
                                  const std::optional<store::CurrentUser>& user) const {
    if (!owns(product_id, user)) return kNotOwnerDelete;
    return std::nullopt;
}

// Rights are checked before the fields, so a user who may not edit the product gets that refusal
// whatever was typed.
Refusal Catalog::update(qint64 product_id, const QString& name, const QString& price_text,
                        const std::optional<store::CurrentUser>& user) {
    // The rule guards the change itself, not only the screen that leads to it, and checks what
    // it writes over in the same transaction.
    store::Transaction transaction(m_db);
    if (Refusal refusal = check_can_edit(product_id, user)) return refusal;
    const auto checked = check_fields(name, price_text, product_id);
    if (const QString* refusal = std::get_if<QString>(&checked)) return *refusal;
    store::run_query(m_db, sql(kUpdateProduct), {name, std::get<double>(checked), product_id});
    transaction.commit();
    return std::nullopt;
}

Refusal Catalog::remove(qint64 product_id, const std::optional<store::CurrentUser>& user) {
    store::Transaction transaction(m_db);
    // A sale under way on another till is stored first, and its lines are counted below.
    store::hold_back_sales(m_db);
    if (Refusal refusal = check_can_delete(product_id, user)) return refusal;
    // One matching line is enough to refuse. The check runs in the same transaction as the delete
    // and after sales are held back, so no sale can add a line between the two.
    if (!store::query_value(m_db, sql(kUsedByInvoiceLine), {product_id}).isNull()) {
        return kUsedInInvoices;
    }
    store::run_query(m_db, sql(kDeleteProduct), {product_id});
    transaction.commit();
    return std::nullopt;
}

}  // namespace catalog
