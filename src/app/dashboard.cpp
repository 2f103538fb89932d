// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard: its figures read from the database, its charts drawn by the chart module
// (bar_chart_figures.h), or a label in place of a chart that has nothing to show or failed.
#include "app/dashboard.h"

#include "app/bar_chart_figures.h"
#include "reports/dashboard_figures.h"
#include "store/number_text.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace app {
namespace {

void show_in(QWidget* frame, QWidget* content) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

QLabel* message_label(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Builds one chart into `frame`; a failure on the way puts its label there instead.
template <typename Build>
void build_chart(QWidget* frame, const QString& name, Build&& build) {
    QWidget* content = nullptr;
    try {
        content = build();
    } catch (const std::exception& failure) {
        content = message_label(kChartErrorLead + QString::fromUtf8(failure.what()),
                                name + QStringLiteral("_error_label"));
    }
    show_in(frame, content);
}

QWidget* daily_sales_chart(const ui::Context& context) {
    const QList<reports::DayBucket> buckets =
        reports::read_daily_sales(context.db, context.clock.now());
    BarChartFigures bars;
    bars.name = QStringLiteral("daily_sales_chart");
    bars.title = QStringLiteral("7-Day Sales");
    bars.color = ui::colors::kBlue;
    for (const reports::DayBucket& bucket : buckets) {
        bars.categories << bucket.label;
        bars.values << bucket.amount;
        bars.value_texts << (bucket.amount > 0 ? store::group_whole(bucket.amount) : QString());
    }
    bars.value_font = ui::tahoma(9);
    bars.value_title = QStringLiteral("Amount (T)");
    return make_bar_chart(bars);
}

QWidget* top_products_chart(const ui::Context& context) {
    const QList<reports::ProductTotal> rows =
        reports::read_top_products(context.db, context.clock.now());
    if (rows.isEmpty()) {
        return message_label(kNoChartData, QStringLiteral("top_products_empty_label"));
    }
    BarChartFigures bars;
    bars.name = QStringLiteral("top_products_chart");
    bars.title = QStringLiteral("Top Products (Last 30 Days)");
    bars.color = ui::colors::kGreen;
    for (const reports::ProductTotal& row : rows) {
        bars.categories << row.name;
        bars.values << static_cast<double>(row.quantity);
        bars.value_texts << QString::number(row.quantity);
    }
    bars.value_font = ui::tahoma(9);
    bars.value_title = QStringLiteral("Number Sold");
    bars.horizontal = true;
    bars.dashed_value_grid = true;
    return make_bar_chart(bars);
}

}  // namespace

void create_dashboard(QWidget* parent, const ui::Context& context) {
    auto* outer = new QVBoxLayout(parent);
    outer->setContentsMargins(0, 10, 0, 10);
    auto* box = new QGroupBox(QStringLiteral("آمار و نمودارها"));
    box->setObjectName(QStringLiteral("dashboard_box"));
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);
    auto* daily_frame = new QWidget;
    daily_frame->setObjectName(QStringLiteral("daily_sales_frame"));
    auto* top_frame = new QWidget;
    top_frame->setObjectName(QStringLiteral("top_products_frame"));
    layout->addWidget(daily_frame, 1);
    layout->addWidget(top_frame, 1);
    create_daily_sales_chart(daily_frame, context);
    create_top_products_chart(top_frame, context);
}

void create_daily_sales_chart(QWidget* frame, const ui::Context& context) {
    build_chart(frame, QStringLiteral("daily_sales_chart"),
                [&] { return daily_sales_chart(context); });
}

void create_top_products_chart(QWidget* frame, const ui::Context& context) {
    build_chart(frame, QStringLiteral("top_products_chart"),
                [&] { return top_products_chart(context); });
}

}  // namespace app
