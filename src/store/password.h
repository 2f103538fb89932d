// SPDX-License-Identifier: GPL-3.0-or-later
// The password digest stored in the users table.
#pragma once

#include <QString>

namespace store {

// SHA-256 of the password's UTF-8 bytes as 64 lowercase hexadecimal digits.
QString hash_password(const QString& password);

}  // namespace store
