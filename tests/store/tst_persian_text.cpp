// SPDX-License-Identifier: GPL-3.0-or-later
// The search form of Persian texts, Persian alphabetical order and names that show nothing.
#include "store/persian_text.h"

#include <QTest>
#include <algorithm>

// Three helpers for Persian text are tested apart from each other and share no state. Search keys
// are compared in pairs, a typed text against a stored one, so the tests fix which texts match and
// not what a key looks like. The invisibility rows separate texts made of blanks and format
// characters from texts with at least one character that counts as shown. The last test sorts a
// shuffled list with the collator and expects the order of the Persian alphabet.
class TestPersianText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The rows with true are spellings that must find each other; those with false guard against
    // folding too much, which would mix up different words.
    void search_key_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("same");
        QTest::newRow("arabic yeh") << QStringLiteral("چاي") << QStringLiteral("چای") << true;
        QTest::newRow("alef maksura") << QStringLiteral("چاى") << QStringLiteral("چای") << true;
        // Two letters change at once here: both kafs and the yeh between them are the Arabic code
        // points.
        QTest::newRow("arabic kaf") << QStringLiteral("كيك") << QStringLiteral("کیک") << true;
        // The stored word has a zero-width non-joiner after its prefix and the typed one has
        // nothing there, so the key has to drop the character rather than turn it into a blank.
        QTest::newRow("non-joiner")
            << QStringLiteral("میخواهید") << QStringLiteral("می\u200Cخواهید") << true;
        QTest::newRow("tatweel") << QStringLiteral("کـیـک") << QStringLiteral("کیک") << true;
        QTest::newRow("letter case") << QStringLiteral("TEA") << QStringLiteral("tea") << true;
        QTest::newRow("other letters differ")
            << QStringLiteral("کیک") << QStringLiteral("گیگ") << false;
        QTest::newRow("heh and teh marbuta differ")
            << QStringLiteral("قهوه") << QStringLiteral("قهوة") << false;
        // The key does not trim: a trailing blank makes a different key.
        QTest::newRow("blanks count") << QStringLiteral("چای ") << QStringLiteral("چای") << false;
    }
    void search_key() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, same);
        // Comparing the equality with the expected flag lets one line test both the matches and
        // the differences.
        QCOMPARE(store::search_key(typed) == store::search_key(stored), same);
    }

    void invisible_texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invisible");
        // A null string counts as invisible, as does one of blanks.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks and a tab") << QStringLiteral("  \t ") << true;
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00A0\u3000") << true;
        QTest::newRow("line and paragraph separators") << QStringLiteral("\u2028\u2029") << true;
        QTest::newRow("zero-width space") << QStringLiteral("\u200B") << true;
        QTest::newRow("non-joiner") << QStringLiteral("\u200C") << true;
        QTest::newRow("joiner") << QStringLiteral("\u200D\u200D") << true;
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF") << true;
        QTest::newRow("direction marks") << QStringLiteral("\u200E\u200F\u061C") << true;
        QTest::newRow("embeddings and isolates")
            << QStringLiteral("\u202B\u202C\u2066\u2069") << true;
        QTest::newRow("soft hyphen and word joiner") << QStringLiteral("\u00AD\u2060") << true;
        // This character takes two UTF-16 units, so a test that looked at single QChars would see
        // surrogates and not the format character.
        QTest::newRow("a tag character past the BMP") << QString::fromUcs4(U"\U000E0041") << true;
        QTest::newRow("marks mixed with blanks")
            << QStringLiteral(" \u200B\u00A0\u200C\uFEFF ") << true;
        QTest::newRow("a letter") << QStringLiteral("a") << false;
        QTest::newRow("a letter among marks") << QStringLiteral("\u200B\u200Cچ\u200F") << false;
        // One shown character is enough; the marks around or inside the word change nothing.
        QTest::newRow("non-joiner inside a word") << QStringLiteral("چای\u200Cسبز") << false;
        QTest::newRow("a digit") << QStringLiteral("\u06F1") << false;
        QTest::newRow("an emoji") << QString::fromUcs4(U"\U0001F375") << false;
        QTest::newRow("a full stop") << QStringLiteral(" . ") << false;
        // Being unprintable is not enough to be invisible: a control character outside the white
        // space counts as content.
        QTest::newRow("a control that is no space") << QStringLiteral("\u0001") << false;
    }
    void invisible_texts() {
        QFETCH(QString, text);
        QFETCH(bool, invisible);
        QCOMPARE(store::is_invisible(text), invisible);
    }

    void persian_alphabetical_order() {
        // By code point پ, چ, ژ, ک and گ come after the letters shared with Arabic, so a plain
        // string sort would put جو and زیتون before پنیر. The list holds words on both sides of
        // that split.
        QStringList names = {
            QStringLiteral("گوجه"),  QStringLiteral("کیک"),   QStringLiteral("ژله"),
            QStringLiteral("زیتون"), QStringLiteral("چای"),   QStringLiteral("جو"),
            QStringLiteral("پنیر"),  QStringLiteral("بستنی"), QStringLiteral("آب")};
        const QCollator collator = store::persian_collator();
        // std::sort needs a strict order, so the three-way result is turned into "less than" and
        // equal names give false.
        std::sort(names.begin(), names.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        QCOMPARE(names, (QStringList{
                            QStringLiteral("آب"), QStringLiteral("بستنی"), QStringLiteral("پنیر"),
                            QStringLiteral("جو"), QStringLiteral("چای"), QStringLiteral("زیتون"),
                            QStringLiteral("ژله"), QStringLiteral("کیک"), QStringLiteral("گوجه")}));
    }
};

QTEST_GUILESS_MAIN(TestPersianText)
#include "tst_persian_text.moc"
