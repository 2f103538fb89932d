// SPDX-License-Identifier: GPL-3.0-or-later
// The shared pieces of the reader's refusals.
#include "workbook/refusal_texts.h"

#include "store/bidi_text.h"

namespace workbook {

// Builds Persian refusal texts, isolating part names and foreign text through the store helpers so
// that their direction does not disturb the sentence around them; unreadable inserts its detail
// unchanged, so isolating that is left to the caller.
QString unreadable(const QString& detail) {
    return QStringLiteral("فایل اکسل خوانا نیست: %1").arg(detail);
}

QString encrypted_text() {
    return QStringLiteral(
        "فایل اکسل با رمز عبور قفل شده است؛ نخست آن را در اکسل بدون رمز عبور ذخیره کنید");
}

QString part_text(const QString& part) {
    return QStringLiteral("بخش %1").arg(store::left_to_right(part));
}

QString quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(store::isolate_auto(text));
}

QString isolated_message(const QString& text) { return store::isolate_auto(text); }

}  // namespace workbook
