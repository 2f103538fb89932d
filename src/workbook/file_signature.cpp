// SPDX-License-Identifier: GPL-3.0-or-later
// Telling files that are plainly no XLSX workbook (an old .xls, a password-protected workbook,
// a text file) by their first bytes.
#include "workbook/file_signature.h"

#include "store/bidi_text.h"
#include "workbook/refusal_texts.h"
#include "workbook/workbook_error.h"

#include <QFile>
#include <QFileInfo>

namespace workbook {
namespace {

const QByteArray kOle2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Excel saves a password-protected workbook as a compound file holding an "EncryptedPackage"
// stream, the same container as an old .xls; the stream's name, in the compound file's
// directory, tells the two apart.
bool names_encrypted_package(const QByteArray& head) {
    static const QByteArray name =
        QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return head.contains(name);
}

// The first sectors of a compound file's directory, which may lie past the head of the file.
QByteArray compound_directory(QIODevice& file, const QByteArray& head) {
    if (head.size() < 0x34) return {};
    auto little = [&](int at, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | quint8(head[at + i]);
        return value;
    };
    const quint32 shift = little(0x1E, 2);
    if (shift < 7 || shift > 16) return {};
    const qint64 sector = qint64(1) << shift;
    const qint64 at = (qint64(little(0x30, 4)) + 1) * sector;
    if (!file.seek(at)) return {};
    return file.read(sector * 4);
}

}  // namespace

void check_signature(const QByteArray& head, const QString& what) {
    if (head.isEmpty()) {
        throw WorkbookError(QStringLiteral("فایل خالی است و فایل اکسل نیست: %1").arg(what));
    }
    if (head.startsWith(kOle2)) {
        if (names_encrypted_package(head)) {
            throw WorkbookError(QStringLiteral("%1: %2").arg(encrypted_text(), what));
        }
        throw WorkbookError(
            QStringLiteral("این فایل اکسل به قالب قدیمی %1 است؛ نخست آن را در اکسل به قالب %2 "
                           "ذخیره کنید: %3")
                .arg(store::left_to_right(QStringLiteral(".xls")),
                     store::left_to_right(QStringLiteral(".xlsx")), what));
    }
    if (!head.startsWith("PK")) {
        throw WorkbookError(QStringLiteral("این فایل، فایل اکسل نیست (فایل فشرده‌ای که اکسل "
                                           "می‌سازد نیست): %1")
                                .arg(what));
    }
}

QByteArray read_head(QIODevice& device) {
    QByteArray head = device.read(64 * 1024);
    if (head.startsWith(kOle2)) head += compound_directory(device, head);
    return head;
}

QByteArray file_head(const QString& path) {
    const QFileInfo info(path);
    const QString shown = store::left_to_right(path);
    if (!info.exists()) throw WorkbookError(QStringLiteral("فایل پیدا نشد: %1").arg(shown));
    if (info.isDir()) {
        throw WorkbookError(QStringLiteral("این مسیر یک پوشه است، نه فایل: %1").arg(shown));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw WorkbookError(
            QStringLiteral("فایل %1 باز نشد: %2").arg(shown, isolated_message(file.errorString())));
    }
    return read_head(file);
}

}  // namespace workbook
