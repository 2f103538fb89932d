// SPDX-License-Identifier: GPL-3.0-or-later
// Every Persian text of the program is written with its zero-width non-joiners: the prefixes
// می and نمی stand apart from their verb, and the listed words keep the non-joiner before their
// suffix. Walks the string literals of every source file, so texts added later are held too.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Scans the program's sources for Persian string literals and reports words that lack the
// zero-width non-joiner. persian_literals pulls the texts out of a file, persian_words splits
// them, and fault_of judges one word, returning an empty string when it is right. One test holds
// fault_of to known examples; the other applies it to the source tree and fails with the whole
// list of faults.
const QChar kZwnj(0x200C);

// The words as they must be written; each one's form without the non-joiner is refused.
const QStringList kWords = {
    QStringLiteral("می‌توانید"),   QStringLiteral("نمی‌توانید"),
    QStringLiteral("می‌خواهید"),   QStringLiteral("نمی‌باشد"),
    QStringLiteral("نمی‌تواند"),   QStringLiteral("گزارش‌ها"),
    QStringLiteral("گزارش‌گیری"), QStringLiteral("پشتیبان‌گیری"),
    QStringLiteral("آیتم‌ها"),       QStringLiteral("آیتم‌های"),
    QStringLiteral("دسترسی‌ها"),   QStringLiteral("داده‌ای"),
};

// Words that begin with the letters of the prefix without being prefixed.
const QStringList kWordsStartingWithMi = {
    QStringLiteral("میانگین"), QStringLiteral("میز"),   QStringLiteral("میوه"),
    QStringLiteral("میلیون"),  QStringLiteral("میزان"), QStringLiteral("میان"),
    QStringLiteral("مینا"),    QStringLiteral("میلاد"), QStringLiteral("میکس"),
};

// CAFE_SOURCE_DIR is a macro the build must define as a string literal.
QString source_dir() { return QString::fromUtf8(CAFE_SOURCE_DIR); }

// The Persian string literals of one source file, with their line numbers.
QList<std::pair<int, QString>> persian_literals(const QString& path) {
    QFile file(path);
    // A file that cannot be opened counts as one without texts.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Between the quotes come ordinary characters or a backslash with the character after it, so
    // an escaped quote does not end the literal. The match works on one line at a time and does
    // not know comments: quoted text in a comment is taken too.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression persian(QStringLiteral(R"(\p{Arabic})"));
    QList<std::pair<int, QString>> found;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        auto it = literal.globalMatch(lines[i]);
        while (it.hasNext()) {
            const QString text = it.next().captured(1);
            // Literals without an Arabic-script character are dropped. Lines count from 1, as
            // editors do.
            if (text.contains(persian)) found.append({i + 1, text});
        }
    }
    return found;
}

QStringList persian_words(const QString& text) {
    static const QRegularExpression word(QStringLiteral(R"([\p{Arabic}\x{200C}]+)"));
    QStringList words;
    auto it = word.globalMatch(text);
    while (it.hasNext()) words.append(it.next().captured(0));
    return words;
}

// What is wrong with one word, or nothing.
QString fault_of(const QString& word) {
    for (const QString& right : kWords) {
        QString bare = right;
        bare.remove(kZwnj);
        if (word == bare) return QStringLiteral("write %1").arg(right);
    }
    for (const QString& prefix : {QStringLiteral("نمی"), QStringLiteral("می")}) {
        // The prefix standing alone is right; the size check also keeps at() below within the
        // word.
        if (!word.startsWith(prefix) || word.size() <= prefix.size()) continue;
        if (word.at(prefix.size()) == kZwnj) return {};
        for (const QString& real : kWordsStartingWithMi) {
            // Compares beginnings, so endings are allowed: میزها passes because of میز. The form
            // with ن in front serves the negative prefix. An unlisted word such as میروم goes on
            // to be reported, so a new ordinary word beginning with these letters belongs in
            // kWordsStartingWithMi.
            if (word.startsWith(real) || word.startsWith(QChar(u'ن') + real)) return {};
        }
        return QStringLiteral("put a non-joiner after the prefix %1").arg(prefix);
    }
    return {};
}

}  // namespace

class TestPersianOrthography : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void the_rule_tells_right_from_wrong_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("right");
        QTest::newRow("prefix joined") << QStringLiteral("میتوانید") << false;
        QTest::newRow("prefix apart") << QStringLiteral("می‌توانید") << true;
        QTest::newRow("negative prefix joined") << QStringLiteral("نمیتواند") << false;
        QTest::newRow("negative prefix apart") << QStringLiteral("نمی‌تواند") << true;
        QTest::newRow("plural joined") << QStringLiteral("گزارشها") << false;
        QTest::newRow("plural apart") << QStringLiteral("گزارش‌ها") << true;
        // Refused by the word list, as it does not begin with either prefix.
        QTest::newRow("after a final he") << QStringLiteral("دادهای") << false;
        QTest::newRow("non-joining letter before the plural") << QStringLiteral("فاکتورها") << true;
        QTest::newRow("a word that begins with mi") << QStringLiteral("میانگین") << true;
        QTest::newRow("the prefix alone") << QStringLiteral("می") << true;
    }
    void the_rule_tells_right_from_wrong() {
        QFETCH(QString, word);
        QFETCH(bool, right);
        QCOMPARE(fault_of(word).isEmpty(), right);
    }

    void every_text_of_the_program_keeps_its_non_joiners() {
        // Faults are collected instead of stopping at the first, so one run shows them all.
        QStringList faults;
        // Counts the literals examined. A wrong folder would give no faults and pass unnoticed;
        // the check for more than 100 texts after the loop prevents that.
        int texts = 0;
        QDirIterator files(source_dir(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Test words spelt wrongly on purpose, like those in the rows above, would be reported
            // as well if their file lay under source_dir().
            for (const auto& [line, text] : persian_literals(path)) {
                ++texts;
                for (const QString& word : persian_words(text)) {
                    const QString fault = fault_of(word);
                    if (!fault.isEmpty()) {
                        faults << QStringLiteral("%1:%2: %3 (%4)")
                                      .arg(QDir(source_dir()).relativeFilePath(path))
                                      .arg(line)
                                      .arg(word, fault);
                    }
                }
            }
        }
        QVERIFY2(texts > 100, "the program's Persian texts were not found");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// Needs no display: the test only reads files and matches text.
QTEST_GUILESS_MAIN(TestPersianOrthography)
#include "tst_persian_orthography.moc"
