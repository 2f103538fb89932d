// SPDX-License-Identifier: GPL-3.0-or-later
// The Jalali calendar: the leap rule, the sample pairs, and every day of the years 1 to 3000
// checked against plain day counting from the anchor 1404/01/01 = 2025-03-21.
#include "store/jalali.h"

#include <QTest>

using store::JalaliDate;

// The parts build on each other: the leap rule decides the length of month 12, the month lengths
// drive the day-by-day walk, and the walk checks both conversions. A wrong month length therefore
// shows up in the walk as a mismatch too.
class TestJalali : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void leap_years_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        // A plain every-fourth-year rule cannot pass this list: 1403 and 1408 are five years
        // apart, 1408 and 1412 four.
        for (int y : {1399, 1403, 1408, 1412, 1, 5, 30, 34})
            QTest::newRow(qPrintable(QString::number(y))) << y << true;
        for (int y : {1404, 1400, 1402, 33, 2, 1405})
            QTest::newRow(qPrintable(QString::number(y))) << y << false;
    }
    void leap_years() {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(store::is_jalali_leap_year(year), leap);
        QCOMPARE(store::jalali_month_length(year, 12), leap ? 30 : 29);
    }

    void sample_pairs_data() {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << 1378 << 10 << 11;
        QTest::newRow("2024-03-20") << QDate(2024, 3, 20) << 1403 << 1 << 1;
        // The end of a leap year: 1403 has a day 12/30 and 1404 starts the next day. The 2026 rows
        // show the ordinary case, where 12/29 is the last day.
        QTest::newRow("2025-03-20") << QDate(2025, 3, 20) << 1403 << 12 << 30;
        QTest::newRow("2025-03-21") << QDate(2025, 3, 21) << 1404 << 1 << 1;
        QTest::newRow("2025-10-23") << QDate(2025, 10, 23) << 1404 << 8 << 1;
        QTest::newRow("2025-11-21") << QDate(2025, 11, 21) << 1404 << 8 << 30;
        QTest::newRow("2026-03-20") << QDate(2026, 3, 20) << 1404 << 12 << 29;
        QTest::newRow("2026-03-21") << QDate(2026, 3, 21) << 1405 << 1 << 1;
    }
    void sample_pairs() {
        QFETCH(QDate, gregorian);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const JalaliDate jalali{year, month, day};
        QCOMPARE(store::to_jalali(gregorian), jalali);
        QCOMPARE(store::to_gregorian(jalali), std::optional<QDate>(gregorian));
    }

    // Walks day by day from the anchor, backwards to 1/01/01 and forwards past 3000/12/end,
    // stepping the Jalali date by the month lengths alone.
    void every_day_of_years_1_to_3000() {
        const QDate anchor(2025, 3, 21);
        JalaliDate j{1404, 1, 1};
        QDate g = anchor;
        // The loop stops on reaching 3001/01/01 without checking it, so the last day compared is
        // the last of year 3000.
        while (!(j.year == 3001 && j.month == 1 && j.day == 1)) {
            // An empty optional compares unequal to any date, so a valid day that to_gregorian
            // refuses also counts as a mismatch.
            if (store::to_jalali(g) != j || store::to_gregorian(j) != g) {
                QFAIL(qPrintable(QStringLiteral("mismatch at %1/%2/%3 = %4")
                                     .arg(j.year)
                                     .arg(j.month)
                                     .arg(j.day)
                                     .arg(g.toString(Qt::ISODate))));
            }
            // Example of the carry: 1404/12/29 becomes day 30, past the length 29, so day 1 of
            // month 13, which turns into 1405/01/01.
            if (++j.day > store::jalali_month_length(j.year, j.month)) {
                j.day = 1;
                if (++j.month > 12) {
                    j.month = 1;
                    ++j.year;
                }
            }
            g = g.addDays(1);
        }
        // The anchor was already checked above, so this loop steps first and compares afterwards.
        // It ends once 1/01/01 itself has been compared.
        j = {1404, 1, 1};
        g = anchor;
        while (!(j.year == 1 && j.month == 1 && j.day == 1)) {
            // Month and year must be settled before the length is looked up: from 1404/01/01 the
            // borrow reaches month 12 of 1403, whose length 30 gives 1403/12/30.
            if (--j.day < 1) {
                if (--j.month < 1) {
                    j.month = 12;
                    --j.year;
                }
                j.day = store::jalali_month_length(j.year, j.month);
            }
            g = g.addDays(-1);
            if (store::to_jalali(g) != j || store::to_gregorian(j) != g) {
                QFAIL(qPrintable(
                    QStringLiteral("mismatch at %1/%2/%3").arg(j.year).arg(j.month).arg(j.day)));
            }
        }
    }

    void nonexistent_dates_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("1404/12/30 not leap") << 1404 << 12 << 30;
        QTest::newRow("month 13") << 1404 << 13 << 1;
        QTest::newRow("month 0") << 1404 << 0 << 1;
        QTest::newRow("day 0") << 1404 << 1 << 0;
        QTest::newRow("day 32") << 1404 << 1 << 32;
        QTest::newRow("day 31 of month 7") << 1404 << 7 << 31;
        QTest::newRow("year 0") << 0 << 1 << 1;
    }
    void nonexistent_dates() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        // A date outside the calendar must give an empty result, not roll over into a neighbouring
        // month.
        QVERIFY(!store::to_gregorian(JalaliDate{year, month, day}).has_value());
    }
};

// Date arithmetic needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestJalali)
#include "tst_jalali.moc"
