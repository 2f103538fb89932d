// SPDX-License-Identifier: GPL-3.0-or-later
// The search form of Persian texts and Persian alphabetical order.
#include "store/persian_text.h"

#include <QTest>
#include <algorithm>

class TestPersianText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void search_key_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("same");
        QTest::newRow("arabic yeh") << QStringLiteral("چاي") << QStringLiteral("چای") << true;
        QTest::newRow("alef maksura") << QStringLiteral("چاى") << QStringLiteral("چای") << true;
        QTest::newRow("arabic kaf") << QStringLiteral("كيك") << QStringLiteral("کیک") << true;
        QTest::newRow("non-joiner")
            << QStringLiteral("میخواهید") << QStringLiteral("می\u200Cخواهید") << true;
        QTest::newRow("tatweel") << QStringLiteral("کـیـک") << QStringLiteral("کیک") << true;
        QTest::newRow("letter case") << QStringLiteral("TEA") << QStringLiteral("tea") << true;
        QTest::newRow("other letters differ")
            << QStringLiteral("کیک") << QStringLiteral("گیگ") << false;
        QTest::newRow("heh and teh marbuta differ")
            << QStringLiteral("قهوه") << QStringLiteral("قهوة") << false;
        QTest::newRow("blanks count") << QStringLiteral("چای ") << QStringLiteral("چای") << false;
    }
    void search_key() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, same);
        QCOMPARE(store::search_key(typed) == store::search_key(stored), same);
    }

    void persian_alphabetical_order() {
        QStringList names = {
            QStringLiteral("گوجه"),  QStringLiteral("کیک"),   QStringLiteral("ژله"),
            QStringLiteral("زیتون"), QStringLiteral("چای"),   QStringLiteral("جو"),
            QStringLiteral("پنیر"),  QStringLiteral("بستنی"), QStringLiteral("آب")};
        const QCollator collator = store::persian_collator();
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
