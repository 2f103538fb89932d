// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's dashboard: the seven-day sales chart and the top products chart, drawn
// afresh from the database each time the main screen is built.
#pragma once

#include "ui/context.h"

class QWidget;

namespace app {

inline const QString kNoChartData =
    QStringLiteral("داده‌ای برای نمایش وجود ندارد");
inline const QString kChartErrorLead = QStringLiteral("خطا در ایجاد نمودار: ");

// Fills `parent` (the main area below the quick-access box) with the box "آمار و نمودارها" and
// its two charts. Each chart that fails shows its failure label instead; the other stays.
void create_dashboard(QWidget* parent, const ui::Context& context);

// The chart (or the failure label) fills `frame`, which it is given a layout of.
void create_daily_sales_chart(QWidget* frame, const ui::Context& context);
void create_top_products_chart(QWidget* frame, const ui::Context& context);

}  // namespace app
