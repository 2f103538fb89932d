// SPDX-License-Identifier: GPL-3.0-or-later
// The product catalogue's rules: listing, adding, changing and removing products.
#pragma once

#include "store/cafe_settings.h"
#include "store/sql.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

namespace catalog {

inline const QString kMissingFields = QStringLiteral("لطفا نام و قیمت محصول را وارد کنید");
inline const QString kPriceNotNumeric = QStringLiteral("قیمت باید عددی باشد");
inline const QString kDuplicateName = QStringLiteral("محصول با این نام قبلاً وجود دارد");
inline const QString kNotOwnerEdit = QStringLiteral(
    "شما فقط می‌توانید محصولات خود را ویرایش کنید");
inline const QString kNotOwnerDelete =
    QStringLiteral("شما فقط می‌توانید محصولات خود را حذف کنید");
inline const QString kUsedInInvoices =
    QStringLiteral("این محصول در فاکتورها استفاده شده و قابل حذف نیست");

// One product with the name of the user who created it (empty when that account is gone).
struct ProductRow {
    qint64 id = 0;
    QString name;
    double price = 0;
    QString creator;
    QString created_date;  // as stored (UTC "YYYY-MM-DD HH:MM:SS")
};

// The text a refusing rule returns for the user; nothing when the change was made.
using Refusal = std::optional<QString>;

// Inserts products one after another through one prepared statement.
class ProductInserter {
  public:
    explicit ProductInserter(const QSqlDatabase& db);
    // Throws SqlError when the insert fails.
    void insert(const QString& name, double price, const QVariant& created_by);

  private:
    store::PreparedQuery m_query;
};

class Catalog {
  public:
    explicit Catalog(QSqlDatabase db) : m_db(std::move(db)) {}

    // A typed price: blanks around it, a sign, digits in any Unicode decimal script with an
    // optional point and fraction, an optional exponent. Group separators and the words for
    // infinity and not-a-number are refused, and so is a value too large to be finite, since
    // such a price would poison every total it enters.
    static std::optional<double> parse_price(const QString& text);

    // Every product in id order.
    QList<ProductRow> list() const;

    // The id of every product, in id order: the rows of the catalogue table.
    QList<qint64> ids() const;

    // The products whose ids lie from `first_id` to `last_id`, in id order: a page of the table.
    QList<ProductRow> rows_between(qint64 first_id, qint64 last_id) const;

    // The id of the first product with exactly this name.
    std::optional<qint64> find_by_name(const QString& name) const;

    // Every product name, for checking many names at once.
    QSet<QString> names() const;

    // Inserts a product without any check; created_by is a user id or null.
    void insert(const QString& name, double price, const QVariant& created_by);

    // Adds a product owned by `user`, whose account must still exist (else store::kNoAccess).
    // A name that shows nothing (blanks and invisible marks only) is missing. Throws SqlError
    // on a database failure.
    Refusal add(const QString& name, const QString& price_text,
                const std::optional<store::CurrentUser>& user);

    // The ownership rule: administrators may change any product, other users only their own.
    // Who is an administrator, and whether the account still exists, is read from its stored
    // row, not from the session.
    Refusal check_can_edit(qint64 product_id, const std::optional<store::CurrentUser>& user) const;
    Refusal check_can_delete(qint64 product_id,
                             const std::optional<store::CurrentUser>& user) const;

    // Renames and re-prices a product for `user`, under the ownership rule; its owner and
    // creation date stay.
    Refusal update(qint64 product_id, const QString& name, const QString& price_text,
                   const std::optional<store::CurrentUser>& user);

    // Deletes, for `user` and under the ownership rule, a product that no invoice line refers to.
    Refusal remove(qint64 product_id, const std::optional<store::CurrentUser>& user);

  private:
    bool owns(qint64 product_id, const std::optional<store::CurrentUser>& user) const;
    // The common checks of adding and editing; gives the price when they pass.
    std::variant<double, QString> check_fields(const QString& name, const QString& price_text,
                                               std::optional<qint64> own_id) const;

    QSqlDatabase m_db;
};

}  // namespace catalog
