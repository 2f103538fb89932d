// SPDX-License-Identifier: GPL-3.0-or-later
// The password digest.
#include "store/password.h"

#include <QCryptographicHash>

namespace store {

QString hash_password(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace store
