// SPDX-License-Identifier: GPL-3.0-or-later
// Stored UTC timestamps shown in the local day, and local bounds compared in UTC, in several
// time zones: ahead of UTC by a half hour, UTC itself, behind UTC, and zones with daylight saving,
// among them zones whose clocks change at midnight.
#include "store/date_text.h"
#include "store/local_time.h"

#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

using store::LocalDateTime;

namespace {

// Switches the process's zone for one case and puts the test's own zone back afterwards.
class ZoneScope {
  public:
    explicit ZoneScope(const QByteArray& zone) : m_saved(qgetenv("TZ")) { set(zone); }
    ~ZoneScope() { set(m_saved); }

  private:
    static void set(const QByteArray& zone) {
        qputenv("TZ", zone);
        tzset();
    }
    QByteArray m_saved;
};

}  // namespace

class TestLocalTime : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void stored_to_local_day_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("jalali");
        // Tehran, UTC+3:30 without daylight saving: the sales between local midnight and 03:30
        // are stored with yesterday's UTC date.
        QTest::newRow("Tehran 00:30") << QByteArray("Asia/Tehran") << "2025-10-26 21:00:00"
                                      << "2025-10-27 00:30:00"
                                      << "1404/08/05";
        QTest::newRow("Tehran 01:00") << QByteArray("Asia/Tehran") << "2025-10-26 21:30:00"
                                      << "2025-10-27 01:00:00"
                                      << "1404/08/05";
        QTest::newRow("Tehran 03:29") << QByteArray("Asia/Tehran") << "2025-10-26 23:59:00"
                                      << "2025-10-27 03:29:00"
                                      << "1404/08/05";
        QTest::newRow("Tehran 03:31") << QByteArray("Asia/Tehran") << "2025-10-27 00:01:00"
                                      << "2025-10-27 03:31:00"
                                      << "1404/08/05";
        QTest::newRow("fixed +03:30") << QByteArray("<+0330>-3:30") << "2025-10-26 21:30:00"
                                      << "2025-10-27 01:00:00"
                                      << "1404/08/05";
        QTest::newRow("UTC") << QByteArray("UTC") << "2025-10-26 21:30:00"
                             << "2025-10-26 21:30:00"
                             << "1404/08/04";
        // Behind UTC: 23:59 local is stored as the next UTC day.
        QTest::newRow("UTC-5 at 23:59") << QByteArray("<-05>5") << "2025-10-27 04:59:00"
                                        << "2025-10-26 23:59:00"
                                        << "1404/08/04";
        QTest::newRow("New York 23:59") << QByteArray("America/New_York") << "2025-10-27 03:59:00"
                                        << "2025-10-26 23:59:00"
                                        << "1404/08/04";
        // Berlin leaves summer time on 2025-10-26 at 03:00 local (01:00 UTC).
        QTest::newRow("Berlin before the change")
            << QByteArray("Europe/Berlin") << "2025-10-26 00:30:00"
            << "2025-10-26 02:30:00"
            << "1404/08/04";
        QTest::newRow("Berlin after the change")
            << QByteArray("Europe/Berlin") << "2025-10-26 01:30:00"
            << "2025-10-26 02:30:00"
            << "1404/08/04";
        QTest::newRow("Berlin summer midnight")
            << QByteArray("Europe/Berlin") << "2025-07-31 22:30:00"
            << "2025-08-01 00:30:00"
            << "1404/05/10";
        QTest::newRow("fraction kept") << QByteArray("UTC") << "2025-10-26 21:30:00.250000"
                                       << "2025-10-26 21:30:00.250000"
                                       << "1404/08/04";
    }
    void stored_to_local_day() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, stored);
        QFETCH(QString, local);
        QFETCH(QString, jalali);
        const ZoneScope scope(zone);
        const auto moment = store::stored_to_local(stored);
        QVERIFY(moment);
        QCOMPARE(store::timestamp_text(*moment), local);
        QCOMPARE(store::to_local_jalali(stored), jalali);
    }

    void local_bounds_to_stored_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("Tehran") << QByteArray("Asia/Tehran") << "2025-10-27"
                                << "2025-10-26 20:30:00"
                                << "2025-10-27 20:29:59.999999";
        QTest::newRow("UTC") << QByteArray("UTC") << "2025-10-27"
                             << "2025-10-27 00:00:00"
                             << "2025-10-27 23:59:59.999999";
        QTest::newRow("UTC-5") << QByteArray("<-05>5") << "2025-10-26"
                               << "2025-10-26 05:00:00"
                               << "2025-10-27 04:59:59.999999";
        // The day of the change has 25 hours in Berlin.
        QTest::newRow("Berlin change day") << QByteArray("Europe/Berlin") << "2025-10-26"
                                           << "2025-10-25 22:00:00"
                                           << "2025-10-26 22:59:59.999999";
        // Clocks jump from 00:00 to 01:00: the day starts at the jump.
        QTest::newRow("Cairo midnight skipped") << QByteArray("Africa/Cairo") << "2025-04-25"
                                                << "2025-04-24 22:00:00"
                                                << "2025-04-25 20:59:59.999999";
        QTest::newRow("Santiago midnight skipped") << QByteArray("America/Santiago") << "2024-09-08"
                                                   << "2024-09-08 04:00:00"
                                                   << "2024-09-09 02:59:59.999999";
        QTest::newRow("Havana midnight skipped") << QByteArray("America/Havana") << "2025-03-09"
                                                 << "2025-03-09 05:00:00"
                                                 << "2025-03-10 03:59:59.999999";
        // The hour before midnight repeats: the day ends with its second occurrence.
        QTest::newRow("Cairo last hour twice") << QByteArray("Africa/Cairo") << "2025-10-30"
                                               << "2025-10-29 21:00:00"
                                               << "2025-10-30 21:59:59.999999";
        // The hour after midnight repeats: the day starts with its first occurrence.
        QTest::newRow("Havana first hour twice") << QByteArray("America/Havana") << "2025-11-02"
                                                 << "2025-11-02 04:00:00"
                                                 << "2025-11-03 04:59:59.999999";
    }
    void local_bounds_to_stored() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const ZoneScope scope(zone);
        const QDate date = QDate::fromString(day, Qt::ISODate);
        QCOMPARE(store::local_to_stored(LocalDateTime::at(date, 0, 0, 0)), start);
        QCOMPARE(store::local_to_stored(LocalDateTime::at(date, 23, 59, 59, 999'999),
                                        store::LocalBound::end),
                 end);
    }

    // Around every clock change, each day starts the microsecond after the day before it ends:
    // no stored moment falls in two days or in none.
    void consecutive_days_meet_data() { local_bounds_to_stored_data(); }
    void consecutive_days_meet() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, day);
        const ZoneScope scope(zone);
        const QDate date = QDate::fromString(day, Qt::ISODate);
        for (const QDate& first : {date.addDays(-1), date}) {
            const QString end = store::local_to_stored(
                LocalDateTime::at(first, 23, 59, 59, 999'999), store::LocalBound::end);
            const QString next_start =
                store::local_to_stored(LocalDateTime::at(first.addDays(1), 0, 0, 0));
            QVERIFY2(end.endsWith(QStringLiteral(".999999")), qPrintable(end));
            const QDateTime last_second(QDate::fromString(end.left(10), Qt::ISODate),
                                        QTime::fromString(end.mid(11, 8), Qt::ISODate),
                                        QTimeZone::utc());
            QVERIFY2(last_second.isValid(), qPrintable(end));
            QCOMPARE(last_second.addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     next_start);
        }
    }

    // A moment inside a skipped hour is the first moment after it; a moment of a repeated hour
    // is its first occurrence as a start and its last as an end.
    void moments_inside_a_clock_change() {
        {
            const ZoneScope scope("Africa/Cairo");
            QCOMPARE(store::local_to_stored(LocalDateTime::at(QDate(2025, 4, 25), 0, 30, 0, 5)),
                     QStringLiteral("2025-04-24 22:00:00"));
            QCOMPARE(store::local_to_stored(LocalDateTime::at(QDate(2025, 4, 25), 1, 0, 0)),
                     QStringLiteral("2025-04-24 22:00:00"));
        }
        const ZoneScope scope("America/Havana");
        const LocalDateTime repeated = LocalDateTime::at(QDate(2025, 11, 2), 0, 30, 0);
        QCOMPARE(store::local_to_stored(repeated), QStringLiteral("2025-11-02 04:30:00"));
        QCOMPARE(store::local_to_stored(repeated, store::LocalBound::end),
                 QStringLiteral("2025-11-02 05:30:00"));
        QCOMPARE(store::local_to_stored(LocalDateTime::at(QDate(2025, 11, 2), 1, 0, 0),
                                        store::LocalBound::end),
                 QStringLiteral("2025-11-02 06:00:00"));
    }

    // A stored value inside the local day falls between its bounds as text, the way the
    // reports compare them.
    void bounds_cover_the_local_day() {
        const ZoneScope scope("Asia/Tehran");
        const QDate day(2025, 10, 27);
        const QString start = store::local_to_stored(LocalDateTime::at(day, 0, 0, 0));
        const QString end = store::local_to_stored(LocalDateTime::at(day, 23, 59, 59, 999'999));
        for (const QString& stored :
             {QStringLiteral("2025-10-26 20:30:00"), QStringLiteral("2025-10-26 21:30:00"),
              QStringLiteral("2025-10-27 20:29:59")}) {
            QVERIFY2(stored >= start && stored <= end, qPrintable(stored));
        }
        for (const QString& stored :
             {QStringLiteral("2025-10-26 20:29:59"), QStringLiteral("2025-10-27 20:30:00")}) {
            QVERIFY2(!(stored >= start && stored <= end), qPrintable(stored));
        }
    }

    void texts_that_are_not_timestamps_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a date") << "hello"
                                    << "hello";
        QTest::newRow("no such date") << "2025-02-30 10:00:00"
                                      << "2025-02-30 10:00:00";
        QTest::newRow("no such hour") << "2025-10-26 25:00:00"
                                      << "1404/08/04";
        QTest::newRow("date only, read as UTC midnight") << "2025-10-26"
                                                         << "1404/08/04";
    }
    void texts_that_are_not_timestamps() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const ZoneScope scope("<+0330>-3:30");
        QCOMPARE(store::to_local_jalali(stored), shown);
        QVERIFY(store::to_local_jalali(QVariant()).isNull());
        QCOMPARE(store::to_local_jalali(QVariant(7)), QVariant(7));
    }
};

QTEST_GUILESS_MAIN(TestLocalTime)
#include "tst_local_time.moc"
