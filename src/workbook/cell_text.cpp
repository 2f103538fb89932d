// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting the text of a cell from the XML as it comes, within Excel's length of a cell.
#include "workbook/cell_text.h"

#include "workbook/read_limits.h"

namespace workbook {
namespace {

// A UTF-16 unit takes at most three UTF-8 bytes (four bytes make two units).
constexpr std::size_t kMaxCellBytes = std::size_t(kMaxCellText) * 3;

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QString too_long_text(const QString& where) {
    return QStringLiteral(
               "%1 بیش از %2 نویسه دارد، بیش از آنچه یک سلول کارپوشه جا "
               "می‌دهد")
        .arg(where)
        .arg(kMaxCellText);
}

bool CellText::append(std::string_view text) {
    if (m_bytes.size() + text.size() > kMaxCellBytes) return false;
    m_bytes.append(text);
    return true;
}

bool CellText::take(QString& text) const {
    text = decode_escapes(QString::fromUtf8(m_bytes.data(), qsizetype(m_bytes.size())));
    return text.size() <= kMaxCellText;
}

QString decode_escapes(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            int value = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int digit = hex_digit(text[i + k]);
                hex = digit >= 0;
                value = value * 16 + digit;
            }
            if (hex) {
                decoded.append(QChar(char16_t(value)));
                i += 6;
                continue;
            }
        }
        decoded.append(text[i]);
    }
    return decoded;
}

}  // namespace workbook
