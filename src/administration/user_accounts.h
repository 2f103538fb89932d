// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the user accounts: finding the account a login names, listing, adding, setting
// another user's password and deleting another user. Every changing rule checks the acting user
// itself, against the user's stored row inside the change's transaction, so no caller can skip it
// and no stale session passes it.
#pragma once

#include "administration/access.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace administration {

inline const QString kMissingCredentials =
    QStringLiteral("لطفا نام کاربری و رمز عبور را وارد کنید");
inline const QString kDuplicateUsername = QStringLiteral("نام کاربری قبلاً وجود دارد");
inline const QString kOwnPassword = QStringLiteral(
    "شما نمی‌توانید رمز عبور خود را از این بخش تغییر "
    "دهید");
inline const QString kSelfDelete =
    QStringLiteral("شما نمی‌توانید خودتان را حذف کنید");
inline const QString kSeededAdmin =
    QStringLiteral("کاربر ادمین پیش‌فرض قابل حذف نیست");
inline const QString kHasInvoices = QStringLiteral(
    "این کاربر دارای فاکتور است و قابل حذف نمی‌باشد");
inline const QString kEmptyPassword =
    QStringLiteral("رمز عبور نمی‌تواند خالی باشد");
inline const QString kNoSuchUser = QStringLiteral("این کاربر دیگر وجود ندارد");

struct UserRow {
    qint64 id = 0;
    QString username;
    bool is_admin = false;
    QString created_date;  // as stored (UTC "YYYY-MM-DD HH:MM:SS")
};

// The account whose name is `username` exactly and whose stored digest is that of `password`,
// as the session keeps it, or nothing when no account matches. Throws SqlError.
std::optional<store::CurrentUser> find_account(const QSqlDatabase& db, const QString& username,
                                               const QString& password);

class UserAccounts {
  public:
    explicit UserAccounts(QSqlDatabase db) : m_db(std::move(db)) {}

    // Every account in id order. Throws SqlError.
    QList<UserRow> list() const;

    // Adds an account with the digest of `password`; names are taken exactly as typed and
    // compared case-sensitively by the table's uniqueness. A name that shows nothing (blanks
    // and invisible marks only) is missing. Throws SqlError on any other failure.
    Refusal add(const QString& username, const QString& password, bool is_admin,
                const std::optional<store::CurrentUser>& acting) const;

    // The checks made before the new password is asked for.
    Refusal check_can_set_password(qint64 user_id,
                                   const std::optional<store::CurrentUser>& acting) const;
    // Stores the digest of `password` as that user's password. Throws SqlError.
    Refusal set_password(qint64 user_id, const QString& password,
                         const std::optional<store::CurrentUser>& acting) const;

    // The checks made before the deletion is confirmed: the acting user is an administrator,
    // the account is not their own and not the seeded "admin".
    Refusal check_can_delete(qint64 user_id, const QString& username,
                             const std::optional<store::CurrentUser>& acting) const;
    // Deletes an account without invoices, checking everything again against the stored row.
    // Throws SqlError.
    Refusal remove(qint64 user_id, const std::optional<store::CurrentUser>& acting) const;

  private:
    QSqlDatabase m_db;
};

}  // namespace administration
