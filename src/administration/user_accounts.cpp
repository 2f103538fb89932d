// SPDX-License-Identifier: GPL-3.0-or-later
// The user account rules.
#include "administration/user_accounts.h"

#include "store/database.h"
#include "store/dialect.h"
#include "store/password.h"
#include "store/persian_text.h"
#include "store/sql.h"
#include "store/transaction.h"

namespace administration {
namespace {

// Looks accounts up and changes them through parameterised SQL on the users table, handing
// passwords to the database only as the result of store::hash_password. The changing methods share
// one shape: open a transaction, run the checks, run the statement, commit last. A Refusal carries
// the message of the rule that failed, and std::nullopt means the change went through. A refusal
// returns before the commit, so the transaction goes out of scope uncommitted. The check methods
// serve twice: alone before a dialog opens, and again inside the change itself.
const QString kFindAccount =
    QStringLiteral("SELECT id, username, is_admin FROM users WHERE username = ? AND password = ?");
const QString kSelectUsers =
    QStringLiteral("SELECT id, username, is_admin, created_date FROM users ORDER BY id");
const QString kInsertUser =
    QStringLiteral("INSERT INTO users (username, password, is_admin) VALUES (?, ?, ?)");
const QString kUpdatePassword = QStringLiteral("UPDATE users SET password = ? WHERE id = ?");
const QString kFindUsername = QStringLiteral("SELECT username FROM users WHERE id = ?");
// On a server the user's row stays locked until the delete ends, so two deletes of one user come
// one after the other; the sales of other tills are held back (store::hold_back_sales).
const QString kLockUsername = QStringLiteral("SELECT username FROM users WHERE id = ? FOR UPDATE");
// invoices.created_by holds a user id; in remove a count above zero keeps the account.
const QString kCountInvoices = QStringLiteral("SELECT COUNT(*) FROM invoices WHERE created_by = ?");
const QString kDeleteUser = QStringLiteral("DELETE FROM users WHERE id = ?");

// Compares ids, not names. An empty `acting` gives false, so the callers run require_stored_admin
// before this test.
bool is_self(qint64 user_id, const std::optional<store::CurrentUser>& acting) {
    return acting && acting->id == user_id;
}

}  // namespace

std::optional<store::CurrentUser> find_account(const QSqlDatabase& db, const QString& username,
                                               const QString& password) {
    // The name and the digest are matched together in the WHERE clause, so an unknown name and a
    // wrong password both give no row and the caller cannot tell them apart.
    QSqlQuery account =
        store::run_query(db, kFindAccount, {username, store::hash_password(password)});
    if (!account.next()) return std::nullopt;
    return store::CurrentUser{account.value(0).toLongLong(), account.value(1).toString(),
                              account.value(2).toLongLong()};
}

QList<UserRow> UserAccounts::list() const {
    QSqlQuery query = store::run_query(m_db, kSelectUsers);
    QList<UserRow> rows;
    while (query.next()) {
        // Any non-zero is_admin counts as an administrator.
        rows.append(UserRow{query.value(0).toLongLong(), query.value(1).toString(),
                            query.value(2).toLongLong() != 0, query.value(3).toString()});
    }
    return rows;
}

Refusal UserAccounts::add(const QString& username, const QString& password, bool is_admin,
                          const std::optional<store::CurrentUser>& acting) const {
    store::Transaction transaction(m_db);
    if (Refusal refusal = require_stored_admin(m_db, acting)) return refusal;
    // Only the name is tested for being invisible; a password made of spaces is not empty and is
    // accepted.
    if (store::is_invisible(username) || password.isEmpty()) return kMissingCredentials;
    try {
        store::run_query(m_db, kInsertUser,
                         {username, store::hash_password(password), is_admin ? 1 : 0});
    } catch (const store::SqlError& failure) {
        // users.username is the only unique column an insert fills in.
        if (store::Dialect::of(m_db).classify(failure) == store::ErrorKind::UniqueViolation)
            return kDuplicateUsername;
        // Every other database failure goes on to the caller and leaves this method without a
        // commit.
        throw;
    }
    transaction.commit();
    return std::nullopt;
}

Refusal UserAccounts::check_can_set_password(
    qint64 user_id, const std::optional<store::CurrentUser>& acting) const {
    if (Refusal refusal = require_stored_admin(m_db, acting)) return refusal;
    if (is_self(user_id, acting)) return kOwnPassword;
    return std::nullopt;
}

Refusal UserAccounts::set_password(qint64 user_id, const QString& password,
                                   const std::optional<store::CurrentUser>& acting) const {
    store::Transaction transaction(m_db);
    if (Refusal refusal = check_can_set_password(user_id, acting)) return refusal;
    if (password.isEmpty()) return kEmptyPassword;
    QSqlQuery query =
        store::run_query(m_db, kUpdatePassword, {store::hash_password(password), user_id});
    // If the account was removed after the caller's table was loaded, the UPDATE matches no row,
    // and this is reported instead of a success.
    if (query.numRowsAffected() == 0) return kNoSuchUser;
    transaction.commit();
    return std::nullopt;
}

Refusal UserAccounts::check_can_delete(qint64 user_id, const QString& username,
                                       const std::optional<store::CurrentUser>& acting) const {
    if (Refusal refusal = require_stored_admin(m_db, acting)) return refusal;
    if (is_self(user_id, acting)) return kSelfDelete;
    // The name alone decides here. remove passes the name it has just read from the database, not
    // the one a table shows.
    if (username == store::kAdminUsername) return kSeededAdmin;
    return std::nullopt;
}

Refusal UserAccounts::remove(qint64 user_id,
                             const std::optional<store::CurrentUser>& acting) const {
    // The count and the deletion see the same rows: no invoice can come in between.
    store::Transaction transaction(m_db);
    store::hold_back_sales(m_db);
    // Both statements take one id and return one username, so the code below is the same whichever
    // is chosen.
    const QString& find_and_lock = store::Dialect::of(m_db).twin(kFindUsername, kLockUsername);
    const QVariant username = store::query_value(m_db, find_and_lock, {user_id});
    // Comes before the check of the acting user, so a missing account is reported as missing
    // whoever asks.
    if (username.isNull()) return kNoSuchUser;
    if (Refusal refusal = check_can_delete(user_id, username.toString(), acting)) return refusal;
    if (store::query_value(m_db, kCountInvoices, {user_id}).toLongLong() > 0) return kHasInvoices;
    store::run_query(m_db, kDeleteUser, {user_id});
    transaction.commit();
    return std::nullopt;
}

}  // namespace administration
