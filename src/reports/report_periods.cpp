// SPDX-License-Identifier: GPL-3.0-or-later
// Report names and period bounds. Weeks begin on Saturday; months and years are Jalali.
#include "reports/report_periods.h"

#include "store/jalali.h"
#include "store/local_time.h"

namespace reports {

// The comparison is exact and case-sensitive: "Daily" or an empty text matches nothing and gives
// an empty optional, which the caller has to test before it uses the kind.
std::optional<ReportKind> report_kind_named(const QString& report_type) {
    if (report_type == u"daily") return ReportKind::Daily;
    if (report_type == u"weekly") return ReportKind::Weekly;
    if (report_type == u"monthly") return ReportKind::Monthly;
    if (report_type == u"yearly") return ReportKind::Yearly;
    if (report_type == u"custom") return ReportKind::Custom;
    if (report_type == u"user_sales") return ReportKind::UserSales;
    if (report_type == u"user_sales_custom") return ReportKind::UserSalesCustom;
    return std::nullopt;
}

QString get_report_type_name(ReportKind kind) {
    switch (kind) {
        case ReportKind::Daily:
            return QStringLiteral("روزانه");
        case ReportKind::Weekly:
            return QStringLiteral("هفتگی");
        case ReportKind::Monthly:
            return QStringLiteral("ماهانه");
        case ReportKind::Yearly:
            return QStringLiteral("سالانه");
        case ReportKind::Custom:
            return QStringLiteral("سفارشی");
        case ReportKind::UserSales:
            return QStringLiteral("فروش به تفکیک کاربر");
        case ReportKind::UserSalesCustom:
            return QStringLiteral("فروش کاربران (بازه زمانی)");
    }
    // Every enumerator returns inside the switch, so only a value cast from outside the enum gets
    // here. Leaving out a default label lets a compiler that checks enum switches point at a newly
    // added kind with no name.
    return QStringLiteral("نامشخص");
}

std::optional<Period> report_period(ReportKind kind) {
    switch (kind) {
        case ReportKind::Daily:
            return Period::Daily;
        case ReportKind::Weekly:
            return Period::Weekly;
        case ReportKind::Monthly:
            return Period::Monthly;
        case ReportKind::Yearly:
            return Period::Yearly;
        case ReportKind::Custom:
        case ReportKind::UserSales:
        case ReportKind::UserSalesCustom:
            break;
    }
    // These three kinds have no fixed period: two take typed dates, and the plain per-user report
    // gets its period from the button pressed on the screen.
    return std::nullopt;
}

bool has_date_range(ReportKind kind) {
    return kind == ReportKind::Custom || kind == ReportKind::UserSalesCustom;
}

bool is_per_user(ReportKind kind) {
    return kind == ReportKind::UserSales || kind == ReportKind::UserSalesCustom;
}

// The ends are converted one by one and not compared with each other, so a start later than the
// end comes out in that same order.
StoredRange stored_range(const store::LocalDateTime& start, const store::LocalDateTime& end) {
    return StoredRange{store::local_to_stored(start),
                       store::local_to_stored(end, store::LocalBound::end)};
}

StoredRange stored_range(const store::DateRange& range) {
    return stored_range(range.start, range.end);
}

namespace {

QDate first_day(Period period, const QDate& today) {
    switch (period) {
        case Period::Daily:
            return today;
        case Period::Weekly: {
            constexpr int kSaturday = 6;  // QDate::dayOfWeek: Monday 1 .. Sunday 7
            // The days since the last Saturday: Saturday gives (6-6+7)%7 = 0, Sunday 1, Monday
            // (1-6+7)%7 = 2 and Friday 6. The +7 is needed because % keeps the sign in C++: Monday
            // would otherwise give -5 and move the start five days into the future.
            return today.addDays(-((today.dayOfWeek() - kSaturday + 7) % 7));
        }
        case Period::Monthly: {
            const store::JalaliDate jalali = store::to_jalali(today);
            // The result is dereferenced without a test because year and month come from a real
            // date, and a Jalali month always has a 1st.
            return *store::to_gregorian({jalali.year, jalali.month, 1});
        }
        case Period::Yearly:
            return *store::to_gregorian({store::to_jalali(today).year, 1, 1});
        case Period::ThirtyDays:
            break;
    }
    // Counting back 30 days and starting at midnight covers 30 whole days plus today so far: on
    // the 31st the range begins on the 1st.
    return today.addDays(-30);
}

}  // namespace

store::LocalDateTime period_start(Period period, const store::LocalDateTime& now) {
    return store::LocalDateTime::at(first_day(period, now.date), 0, 0, 0);
}

StoredRange period_range(Period period, const store::LocalDateTime& now) {
    // One `now` serves both ends, so a run at the stroke of midnight cannot mix two days. The
    // range stops at that moment, not at the end of the day.
    return stored_range(period_start(period, now), now);
}

QString period_name(Period period) {
    switch (period) {
        case Period::Daily:
            return QStringLiteral("امروز");
        case Period::Weekly:
            return QStringLiteral("هفته جاری");
        case Period::Monthly:
            return QStringLiteral("ماه جاری");
        case Period::Yearly:
            return QStringLiteral("سال جاری");
        case Period::ThirtyDays:
            break;
    }
    return QStringLiteral("۳۰ روز اخیر");
}

}  // namespace reports
