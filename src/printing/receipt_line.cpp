// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt line's direction and its left-to-right runs.
#include "printing/receipt_line.h"

#include "ui/bidi_text.h"

#include <QList>

namespace printing {
namespace {

struct Word {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last character
    bool left_to_right = false;
    bool has_letter = false;
};

Word read_word(const QString& line, qsizetype start) {
    Word word{start, start};
    bool has_digit = false;
    bool has_right_to_left = false;
    while (word.end < line.size() && line[word.end] != QLatin1Char(' ')) {
        switch (line[word.end].direction()) {
            case QChar::DirL:
                word.has_letter = true;
                break;
            case QChar::DirEN:
            case QChar::DirAN:
                has_digit = true;
                break;
            case QChar::DirR:
            case QChar::DirAL:
                has_right_to_left = true;
                break;
            default:
                break;
        }
        ++word.end;
    }
    word.left_to_right = (word.has_letter || has_digit) && !has_right_to_left;
    return word;
}

QList<Word> words_of(const QString& line) {
    QList<Word> words;
    for (qsizetype at = 0; at < line.size();) {
        if (line[at] == QLatin1Char(' ')) {
            ++at;
            continue;
        }
        words << read_word(line, at);
        at = words.last().end;
    }
    return words;
}

bool same_run(const Word& before, const Word& after) {
    if (!before.left_to_right || !after.left_to_right) return false;
    return after.start - before.end == 1 || (before.has_letter && after.has_letter);
}

}  // namespace

QString receipt_display_line(const QString& line) {
    // The total's label opens with its colon, written to stand at the left of the words after
    // it; read right to left the colon would come first, so the label is one left-to-right run.
    if (line.startsWith(QLatin1Char(':'))) return ui::left_to_right(line);
    const QList<Word> words = words_of(line);
    QString shown;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!words[i].left_to_right) continue;
        qsizetype last = i;
        while (last + 1 < words.size() && same_run(words[last], words[last + 1])) ++last;
        shown += line.mid(copied, words[i].start - copied);
        shown += ui::left_to_right(line.mid(words[i].start, words[last].end - words[i].start));
        copied = words[last].end;
        i = last;
    }
    return shown + line.mid(copied);
}

QTextOption receipt_line_option() {
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    return option;
}

}  // namespace printing
