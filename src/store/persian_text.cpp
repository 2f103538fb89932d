// SPDX-License-Identifier: GPL-3.0-or-later
// Search folding, Persian collation and invisible names.
#include "store/persian_text.h"

#include <QLocale>

namespace store {

QString search_key(const QString& text) {
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case 0x064A:  // Arabic yeh
            case 0x0649:  // alef maksura
                key += QChar(0x06CC);
                break;
            case 0x0643:  // Arabic kaf
                key += QChar(0x06A9);
                break;
            case 0x200C:  // zero-width non-joiner
            case 0x0640:  // tatweel
                break;
            default:
                key += c;
        }
    }
    return key.toLower();
}

bool is_invisible(const QString& text) {
    for (const char32_t point : text.toUcs4()) {
        // QChar::isSpace is exactly White_Space: the separators and the controls 9-13 and 0x85.
        if (!QChar::isSpace(point) && QChar::category(point) != QChar::Other_Format) return false;
    }
    return true;
}

QCollator persian_collator() { return QCollator(QLocale(QLocale::Persian, QLocale::Iran)); }

}  // namespace store
