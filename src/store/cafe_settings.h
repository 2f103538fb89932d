// SPDX-License-Identifier: GPL-3.0-or-later
// The cafe's details (row 1 of cafe_settings) and the session of the logged-in user.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace store {

inline const QString kDefaultCafeName = QStringLiteral("نام کافه شما");

struct CafeSettings {
    QString cafe_name = kDefaultCafeName;
    QString cafe_address;
    QString instagram_id;
    QString phone_number;
    QString logo_path;
};

// Row 1 of cafe_settings, or the default record when the row is missing.
CafeSettings load_cafe_settings(const QSqlDatabase& db);

struct CurrentUser {
    qint64 id = 0;
    QString username;
    qint64 is_admin = 0;
    bool admin() const { return is_admin != 0; }
};

// What the program knows about the run: who is logged in, the cafe's details, and the till's
// code on a server (0 on a file, where there is one till and no code).
struct Session {
    std::optional<CurrentUser> current_user;
    CafeSettings cafe_settings;
    int till = 0;
};

}  // namespace store
