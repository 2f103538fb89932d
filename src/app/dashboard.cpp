// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard: its figures read on a worker, its charts drawn by the chart module
// (bar_chart_figures.h), or a label in place of a chart that has nothing to show or failed.
#include "app/dashboard.h"

#include "app/bar_chart_figures.h"
#include "reports/dashboard_figures.h"
#include "store/background_query.h"
#include "store/number_text.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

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

// Builds one chart into `frame` from its figure; a failure to read or to draw it puts its
// label there instead.
template <typename T, typename Build>
void build_chart(QWidget* frame, const QString& name, const store::Outcome<T>& figure,
                 Build&& build) {
    QWidget* content = nullptr;
    QString error = figure.error;
    if (figure.value) {
        try {
            content = build(*figure.value);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
    }
    if (!content)
        content = message_label(kChartErrorLead + error, name + QStringLiteral("_error_label"));
    show_in(frame, content);
}

QWidget* daily_sales_chart(const QList<reports::DayBucket>& buckets) {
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

QWidget* top_products_chart(const QList<reports::ProductTotal>& rows) {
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

// Reads one figure on the worker; its failure stays its own chart's.
template <typename T, typename Read>
store::Outcome<T> read_figure(Read&& read) {
    store::Outcome<T> outcome;
    try {
        outcome.value = read();
    } catch (const std::exception& failure) {
        outcome.error = QString::fromUtf8(failure.what());
    }
    return outcome;
}

// Stops the dashboard's reading when the main screen goes before it has ended.
class FiguresRun : public QObject {
  public:
    using QObject::QObject;
    ~FiguresRun() override {
        if (m_cancel) m_cancel->cancel();
    }
    void set(std::shared_ptr<store::RunCancel> cancel) { m_cancel = std::move(cancel); }

  private:
    std::shared_ptr<store::RunCancel> m_cancel;
};

}  // namespace

DashboardFigures read_dashboard_figures(const QSqlDatabase& db, const store::LocalDateTime& now) {
    return {
        read_figure<QList<reports::DayBucket>>([&] { return reports::read_daily_sales(db, now); }),
        read_figure<QList<reports::ProductTotal>>(
            [&] { return reports::read_top_products(db, now); })};
}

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
    // Over years of sales the figures take longer than a frame to read: the main screen is
    // drawn at once and the charts come when their figures are read on a connection of their
    // own. Leaving the main screen first stops the reading and drops what it read.
    auto* run = new FiguresRun(box);
    run->set(store::run_in_background<DashboardFigures>(
        box, context.db,
        [now = context.clock.now()](const QSqlDatabase& db) {
            return read_dashboard_figures(db, now);
        },
        [daily_frame, top_frame](const store::Outcome<DashboardFigures>& outcome) {
            const DashboardFigures figures = outcome.value.value_or(
                DashboardFigures{{std::nullopt, outcome.error}, {std::nullopt, outcome.error}});
            // Each chart takes most of a frame to build: the second waits for the next turn of
            // the event loop.
            create_daily_sales_chart(daily_frame, figures.daily);
            QTimer::singleShot(0, top_frame, [top_frame, top = figures.top] {
                create_top_products_chart(top_frame, top);
            });
        }));
}

void create_daily_sales_chart(QWidget* frame,
                              const store::Outcome<QList<reports::DayBucket>>& buckets) {
    build_chart(frame, QStringLiteral("daily_sales_chart"), buckets,
                [](const QList<reports::DayBucket>& read) { return daily_sales_chart(read); });
}

void create_top_products_chart(QWidget* frame,
                               const store::Outcome<QList<reports::ProductTotal>>& rows) {
    build_chart(frame, QStringLiteral("top_products_chart"), rows,
                [](const QList<reports::ProductTotal>& read) { return top_products_chart(read); });
}

}  // namespace app
