// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts: Jalali dates of stored timestamps, timestamps, invoice numbers, typed ranges.
#include "store/date_text.h"

#include <QTest>

using store::LocalDateTime;

// Qt Test pairs a slot named x_data with the slot x and runs x once for each row, with QFETCH
// reading the row's columns by name. A new case is therefore usually just a new row. The tests
// share no state, and the dates are fixed, so results don't depend on the clock.
class TestDateText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void shamsi_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("with time") << "2025-10-23 15:30:45"
                                   << "1404/08/01";
        // The date is taken as written, with no shift to a local zone. In Tehran, at UTC+3:30,
        // this moment is already 02:00 on 21 March, which would give 1404/01/01.
        QTest::newRow("late UTC evening") << "2025-03-20 22:30:00"
                                          << "1403/12/30";
        // Month and day may be stored with one digit, yet the result is padded to two. 20 March
        // 2025 is 1403/12/30, so 5 March, fifteen days earlier, is 1403/12/15.
        QTest::newRow("short month and day") << "2025-3-5"
                                             << "1403/12/15";
        // A text that can't be converted comes back unchanged, so the reader still sees what is
        // stored. The day isn't rolled over to 2 March.
        QTest::newRow("no such date") << "2025-02-30 10:00:00"
                                      << "2025-02-30 10:00:00";
        QTest::newRow("empty") << ""
                               << "";
        // This row and the next sit one second apart on either side of the new year. 1403 is a
        // leap year, so its twelfth month has a day 30.
        QTest::newRow("last second of 1403") << "2025-03-20 23:59:59"
                                             << "1403/12/30";
        QTest::newRow("first second of 1404") << "2025-03-21 00:00:00"
                                              << "1404/01/01";
        // The year isn't completed to 2025; the text is left alone.
        QTest::newRow("two-digit year") << "25-03-21"
                                        << "25-03-21";
        // The time after the blank doesn't matter to the result, but the date before it has to be
        // clean to its last character.
        QTest::newRow("trailing text on date") << "2025-03-21x 10:00"
                                               << "2025-03-21x 10:00";
        // The value 3 would be a valid month, so it is the number of digits that rules this text
        // out.
        QTest::newRow("three-digit month") << "2025-003-21"
                                           << "2025-003-21";
        QTest::newRow("not a date") << "hello"
                                    << "hello";
        // Stored values are read with ASCII digits only, unlike the ranges a user types, where
        // Persian digits are accepted.
        QTest::newRow("Persian digits are not stored digits") << "۲۰۲۵-۰۳-۲۱"
                                                              << "۲۰۲۵-۰۳-۲۱";
        QTest::newRow("T separator is not a blank") << "2025-03-21T10:00:00"
                                                    << "2025-03-21T10:00:00";
        // Day one of the Jalali calendar is the earliest date that converts, and its year is
        // padded to four digits. The three rows after this one fall before it and come back as
        // they were.
        QTest::newRow("first day of the calendar") << "0622-03-21 00:00:00"
                                                   << "0001/01/01";
        QTest::newRow("day before the calendar") << "0622-03-20"
                                                 << "0622-03-20";
        QTest::newRow("months before the calendar") << "0621-06-01"
                                                    << "0621-06-01";
        QTest::newRow("year 1") << "0001-01-01 00:00:00"
                                << "0001-01-01 00:00:00";
    }
    void shamsi() {
        QFETCH(QString, value);
        QFETCH(QString, result);
        QCOMPARE(store::to_shamsi(value), result);
    }

    // Values that aren't text pass through: a null stays null and the number 42 stays 42. A text
    // held in a QVariant is converted like the plain strings above.
    void shamsi_of_other_values() {
        QVERIFY(store::to_shamsi(QVariant()).isNull());
        QCOMPARE(store::to_shamsi(QVariant(42)), QVariant(42));
        QCOMPARE(store::to_shamsi(QVariant(QStringLiteral("2025-10-23"))),
                 QVariant(QStringLiteral("1404/08/01")));
    }

    // The fraction is left out when it is zero and otherwise takes six digits with leading zeros,
    // so 120 becomes .000120 and not .120, which would mean 120000 microseconds.
    void timestamps_data() {
        QTest::addColumn<int>("microsecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << 0 << "2025-03-21 08:30:00";
        QTest::newRow("120 microseconds") << 120 << "2025-03-21 08:30:00.000120";
        QTest::newRow("999999") << 999999 << "2025-03-21 08:30:00.999999";
    }
    void timestamps() {
        QFETCH(int, microsecond);
        QFETCH(QString, text);
        QCOMPARE(
            store::timestamp_text(LocalDateTime::at(QDate(2025, 3, 21), 8, 30, 0, microsecond)),
            text);
    }

    // A number is the prefix, the till's code with a dash unless the till is 0, the Jalali date as
    // eight digits, a dash, and the time as six digits.
    void invoice_numbers_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("microsecond");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("till");
        QTest::addColumn<QString>("number");
        // Microseconds are cut off, not rounded: 45.8 seconds still ends in 45.
        QTest::newRow("standard") << QDate(2025, 10, 23) << 15 << 30 << 45 << 800000 << "INV-" << 0
                                  << "INV-14040801-153045";
        QTest::newRow("quick") << QDate(2025, 10, 23) << 15 << 30 << 45 << 800000 << "QINV-" << 0
                               << "QINV-14040801-153045";
        QTest::newRow("new year") << QDate(2025, 3, 21) << 0 << 0 << 5 << 0 << "INV-" << 0
                                  << "INV-14040101-000005";
        // Rounding 59.999999 up would carry into the next day and the next year. 1404 is no leap
        // year, so 20 March 2026 is day 29 of its twelfth month.
        QTest::newRow("last second") << QDate(2026, 3, 20) << 23 << 59 << 59 << 999999 << "INV-"
                                     << 0 << "INV-14041229-235959";
        // A till's code stands between the prefix and the date, without padding; the last six
        // characters stay the time.
        QTest::newRow("till 1") << QDate(2025, 10, 23) << 15 << 30 << 45 << 0 << "INV-" << 1
                                << "INV-1-14040801-153045";
        QTest::newRow("till 7 quick") << QDate(2025, 10, 23) << 15 << 30 << 45 << 0 << "QINV-" << 7
                                      << "QINV-7-14040801-153045";
        QTest::newRow("till 99") << QDate(2025, 3, 21) << 0 << 0 << 5 << 0 << "INV-" << 99
                                 << "INV-99-14040101-000005";
        QTest::newRow("till 10 quick") << QDate(2026, 3, 20) << 23 << 59 << 59 << 999999 << "QINV-"
                                       << 10 << "QINV-10-14041229-235959";
    }
    void invoice_numbers() {
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, microsecond);
        QFETCH(QString, prefix);
        QFETCH(int, till);
        QFETCH(QString, number);
        QCOMPARE(store::make_invoice_number(
                     prefix, LocalDateTime::at(date, hour, minute, second, microsecond), till),
                 number);
    }

    // Both days belong to the range: the start becomes midnight and the end the last microsecond
    // of its day. Refused rows leave both bounds empty.
    void ranges_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start_bound");  // empty: refused
        QTest::addColumn<QString>("end_bound");
        // Month 8 has 30 days, so the range runs 29 days on from 23 October, to 21 November.
        QTest::newRow("month") << "1404/08/01"
                               << "1404/08/30"
                               << "2025-10-23 00:00:00"
                               << "2025-11-21 23:59:59.999999";
        QTest::newRow("Persian digits") << "۱۴۰۴/۰۸/۰۱"
                                        << "۱۴۰۴/۰۸/۰۱"
                                        << "2025-10-23 00:00:00"
                                        << "2025-10-23 23:59:59.999999";
        // Arabic-Indic and Persian digits are different characters in Unicode. Both count as
        // digits, and a single piece may mix them with ASCII ones.
        QTest::newRow("Arabic-Indic digits mixed") << "١٤٠4/٠8/01"
                                                   << "1404/8/1"
                                                   << "2025-10-23 00:00:00"
                                                   << "2025-10-23 23:59:59.999999";
        QTest::newRow("dashes and blanks") << "1404-8-1"
                                           << "1404 / 8 / 1"
                                           << "2025-10-23 00:00:00"
                                           << "2025-10-23 23:59:59.999999";
        // Pieces after the third don't affect the date: the 99 is dropped and the end is still
        // 1404/08/01.
        QTest::newRow("leap day and extra piece") << "1403/12/30"
                                                  << "1404/08/01/99"
                                                  << "2025-03-20 00:00:00"
                                                  << "2025-10-23 23:59:59.999999";
        // The bounds are neither swapped nor refused, so a caller can receive a range that no
        // timestamp falls into.
        QTest::newRow("start after end is kept") << "1404/08/30"
                                                 << "1404/08/01"
                                                 << "2025-11-21 00:00:00"
                                                 << "2025-10-23 23:59:59.999999";
        QTest::newRow("not a leap year") << "1404/12/30"
                                         << "1404/12/30"
                                         << ""
                                         << "";
        // Empty pieces aren't skipped.
        QTest::newRow("empty piece") << "1404//01"
                                     << "1404/08/01"
                                     << ""
                                     << "";
        QTest::newRow("two pieces") << "1404/08"
                                    << "1404/08/01"
                                    << ""
                                    << "";
        QTest::newRow("month 13") << "1404/13/01"
                                  << "1404/08/01"
                                  << ""
                                  << "";
        // One bad date refuses the whole range, even though the start is valid here.
        QTest::newRow("bad end") << "1404/08/01"
                                 << "1404/08/32"
                                 << ""
                                 << "";
        // Twenty nines don't fit in 64 bits. An extra piece has to consist of digits, but its size
        // doesn't matter, whereas the same digits as a day in the next row are refused.
        QTest::newRow("overflowing extra piece") << "1404/1/1/99999999999999999999"
                                                 << "1404/08/01/۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹/1"
                                                 << "2025-03-21 00:00:00"
                                                 << "2025-10-23 23:59:59.999999";
        QTest::newRow("overflowing date piece") << "1404/1/99999999999999999999"
                                                << "1404/08/01"
                                                << ""
                                                << "";
        // The closing slash creates a fourth, empty piece, and extra pieces must be numbers even
        // though their value is ignored.
        QTest::newRow("empty extra piece") << "1404/08/01/"
                                           << "1404/08/01"
                                           << ""
                                           << "";
        QTest::newRow("extra piece not a number") << "1404/08/01/x"
                                                  << "1404/08/01"
                                                  << ""
                                                  << "";
        // Invisible direction and joining marks aren't dropped the way blanks are, so this text is
        // refused although it looks right on screen.
        QTest::newRow("right-to-left mark") << "1404/\u200f08/01"
                                            << "1404/08/01"
                                            << ""
                                            << "";
        QTest::newRow("zero-width non-joiner") << "1404/08\u200c/01"
                                               << "1404/08/01"
                                               << ""
                                               << "";
        // A piece may hold digits only; general number parsers often accept a leading plus.
        QTest::newRow("sign") << "+1404/08/01"
                              << "1404/08/01"
                              << ""
                              << "";
        QTest::newRow("year 0") << "0/01/01"
                                << "1404/08/01"
                                << ""
                                << "";
        QTest::newRow("year 1") << "1/01/01"
                                << "1/01/01"
                                << "0622-03-21 00:00:00"
                                << "0622-03-21 23:59:59.999999";
        // 9999 + 621 gives the Gregorian year 10620. Timestamps are compared as text, and "10620"
        // would sort before "2025".
        QTest::newRow("Gregorian year of five digits") << "9999/01/01"
                                                       << "1404/08/01"
                                                       << ""
                                                       << "";
        QTest::newRow("empty") << ""
                               << "1404/08/01"
                               << ""
                               << "";
    }
    void ranges() {
        // An empty start_bound marks a row that must be refused, and the test returns there,
        // before the range is dereferenced.
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, start_bound);
        QFETCH(QString, end_bound);
        const auto range = store::parse_jalali_range(start, end);
        if (start_bound.isEmpty()) {
            QVERIFY(!range.has_value());
            return;
        }
        QVERIFY(range.has_value());
        QCOMPARE(store::timestamp_text(range->start), start_bound);
        QCOMPARE(store::timestamp_text(range->end), end_bound);
    }

    // The last whole second of a day lies inside a range ending that day.
    void end_bound_sorts_after_the_last_second() {
        // The comparison is between texts. "2025-03-21 23:59:59" is a prefix of the bound, and a
        // prefix sorts before the longer text, so a sale in the last second is still included.
        const auto range =
            store::parse_jalali_range(QStringLiteral("1404/01/01"), QStringLiteral("1404/01/01"));
        QVERIFY(range);
        QVERIFY(QStringLiteral("2025-03-21 23:59:59") < store::timestamp_text(range->end));
    }
};

// This main creates no application object. The moc output is included below because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestDateText)
#include "tst_date_text.moc"
