// SPDX-License-Identifier: GPL-3.0-or-later
// The SHA-256 of a file's bytes, for tests that check a file was left exactly as it was.
#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace test_support {

// Empty when the file cannot be read.
inline QByteArray file_digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace test_support
