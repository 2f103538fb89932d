// SPDX-License-Identifier: GPL-3.0-or-later
// Report names and period bounds. Weeks begin on Monday; months and years are Gregorian.
#include "reports/report_periods.h"

#include "store/local_time.h"

namespace reports {

QString get_report_type_name(const QString& report_type) {
    if (report_type == u"daily") return QStringLiteral("روزانه");
    if (report_type == u"weekly") return QStringLiteral("هفتگی");
    if (report_type == u"monthly") return QStringLiteral("ماهانه");
    if (report_type == u"yearly") return QStringLiteral("سالانه");
    if (report_type == u"custom") return QStringLiteral("سفارشی");
    if (report_type == u"user_sales") return QStringLiteral("فروش به تفکیک کاربر");
    if (report_type == u"user_sales_custom") return QStringLiteral("فروش کاربران (بازه زمانی)");
    return QStringLiteral("نامشخص");
}

StoredRange stored_range(const store::LocalDateTime& start, const store::LocalDateTime& end) {
    return StoredRange{store::local_to_stored(start),
                       store::local_to_stored(end, store::LocalBound::end)};
}

StoredRange stored_range(const store::DateRange& range) {
    return stored_range(range.start, range.end);
}

store::LocalDateTime period_start(const QString& period_type, const store::LocalDateTime& now) {
    const QDate today = now.date;
    QDate first = today.addDays(-30);
    if (period_type == u"daily") {
        first = today;
    } else if (period_type == u"weekly") {
        first = today.addDays(1 - today.dayOfWeek());  // dayOfWeek: Monday 1 .. Sunday 7
    } else if (period_type == u"monthly") {
        first = QDate(today.year(), today.month(), 1);
    } else if (period_type == u"yearly") {
        first = QDate(today.year(), 1, 1);
    }
    return store::LocalDateTime::at(first, 0, 0, 0);
}

StoredRange period_range(const QString& period_type, const store::LocalDateTime& now) {
    return stored_range(period_start(period_type, now), now);
}

QString period_name(const QString& period_type) {
    if (period_type == u"daily") return QStringLiteral("امروز");
    if (period_type == u"weekly") return QStringLiteral("هفته جاری");
    if (period_type == u"monthly") return QStringLiteral("ماه جاری");
    if (period_type == u"yearly") return QStringLiteral("سال جاری");
    return QStringLiteral("۳۰ روز اخیر");
}

}  // namespace reports
