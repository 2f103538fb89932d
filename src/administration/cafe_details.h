// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that saves the cafe's details as row 1 of cafe_settings.
#pragma once

#include "administration/access.h"

#include <QSqlDatabase>

namespace administration {

inline const QString kMissingCafeName = QStringLiteral("لطفا نام کافه را وارد کنید");

class CafeDetails {
  public:
    explicit CafeDetails(QSqlDatabase db) : m_db(std::move(db)) {}

    // Writes the five values, exactly as given, to row 1 (creating the row if it has gone
    // missing, so a save never reports success without storing anything). A cafe name of
    // blanks is a name; only an empty one is refused. Throws SqlError.
    Refusal save(const store::CafeSettings& settings,
                 const std::optional<store::CurrentUser>& acting) const;

  private:
    QSqlDatabase m_db;
};

}  // namespace administration
