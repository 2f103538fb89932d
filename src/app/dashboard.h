// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's dashboard: the seven-day sales chart and the top products chart, drawn
// afresh from the database each time the main screen is built.
#pragma once

#include "store/background_query.h"
#include "reports/dashboard_figures.h"
#include "ui/context.h"

class QWidget;

namespace app {

inline const QString kNoChartData =
    QStringLiteral("داده‌ای برای نمایش وجود ندارد");
inline const QString kChartErrorLead = QStringLiteral("خطا در ایجاد نمودار: ");

// The figures of both charts as read, each with its own failure.
struct DashboardFigures {
    store::Outcome<QList<reports::DayBucket>> daily;
    store::Outcome<QList<reports::ProductTotal>> top;
};

// Both figures at `now`. Throws nothing: a failure stays with its figure.
DashboardFigures read_dashboard_figures(const QSqlDatabase& db, const store::LocalDateTime& now);

// Fills `parent` (the main area below the quick-access box) with the box "آمار و نمودارها" and
// its two frames at once; the charts fill them when their figures have been read off the
// screen's thread. Each chart that fails shows its failure label instead; the other stays.
void create_dashboard(QWidget* parent, const ui::Context& context);

// The chart of a figure (or its failure label) fills `frame`, which it is given a layout of.
void create_daily_sales_chart(QWidget* frame,
                              const store::Outcome<QList<reports::DayBucket>>& buckets);
void create_top_products_chart(QWidget* frame,
                               const store::Outcome<QList<reports::ProductTotal>>& rows);

}  // namespace app
