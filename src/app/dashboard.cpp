// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard charts, drawn with Qt Charts. The charts are children of their views, which are
// children of the main screen, so leaving the main screen releases them.
#include "app/dashboard.h"

#include "store/background_query.h"
#include "reports/dashboard_figures.h"
#include "store/number_text.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <memory>

namespace app {
namespace {

constexpr double kBarOpacity = 0.7;
constexpr double kGridOpacity = 0.4;
constexpr int kLabelGap = 3;  // pixels between a bar's end and its value label

QColor with_opacity(const QString& color, double opacity) {
    QColor result(color);
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

QFont sized(int point_size) {
    QFont font;
    font.setPointSize(point_size);
    return font;
}

// Value texts written at the ends of the bars of a one-set bar series, placed again whenever
// the plot area moves (a resize, the first layout).
class BarValueLabels : public QObject {
  public:
    enum class Place { Above, RightOf };

    BarValueLabels(QChart* chart, QAbstractBarSeries* series, Place place)
        : QObject(chart), m_chart(chart), m_series(series), m_place(place) {
        connect(chart, &QChart::plotAreaChanged, this, &BarValueLabels::place_all);
    }

    // A label for the bar at `index`, whose length is `value`.
    void add(int index, double value, const QString& text) {
        auto* item = new QGraphicsSimpleTextItem(text, m_chart);
        item->setFont(ui::tahoma(9));
        m_labels.append({item, index, value});
    }

    void place_all() {
        for (const Label& label : m_labels) {
            const QRectF box = label.item->boundingRect();
            if (m_place == Place::Above) {
                const QPointF top =
                    m_chart->mapToPosition(QPointF(label.index, label.value), m_series);
                label.item->setPos(top.x() - box.width() / 2, top.y() - box.height());
            } else {
                const QPointF end =
                    m_chart->mapToPosition(QPointF(label.value, label.index), m_series);
                label.item->setPos(end.x() + kLabelGap, end.y() - box.height() / 2);
            }
        }
    }

  private:
    struct Label {
        QGraphicsSimpleTextItem* item;
        int index;
        double value;
    };
    QChart* m_chart;
    QAbstractBarSeries* m_series;
    Place m_place;
    QList<Label> m_labels;
};

QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(sized(12));
    chart->legend()->hide();
    chart->setLayoutDirection(Qt::LeftToRight);  // the chart texts are English
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

QBarSet* bar_set(const QString& color) {
    auto* set = new QBarSet(QString());
    set->setColor(with_opacity(color, kBarOpacity));
    set->setBorderColor(with_opacity(color, kBarOpacity));
    return set;
}

// The value axis from 0 to a little beyond the longest bar (room for its value label), with
// ticks at a whole step of 1, 2 or 5 times a power of ten, about five of them.
void set_value_range(QValueAxis* axis, double largest) {
    const double top = largest > 0 ? largest * 1.15 : 1.0;
    const double rough = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    step = std::max(step, 1.0);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(0, std::ceil(top / step) * step);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

void show_in(QWidget* frame, QWidget* content) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

QChartView* chart_view(QChart* chart, const QString& name) {
    auto* view = new QChartView(chart);  // the view owns the chart
    view->setObjectName(name);
    view->setLayoutDirection(Qt::LeftToRight);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(120);
    return view;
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

// A one-set bar chart: the bars in category order (for horizontal bars the first is the
// lowest), the value axis from 0 with room beyond the longest bar for its label.
struct BarChart {
    QString title;
    QString color;
    QStringList categories;
    QList<double> values;
    QString value_title;
    bool horizontal = false;
};

std::unique_ptr<QChartView> bar_chart(const BarChart& bars, const QString& name,
                                      BarValueLabels::Place place, QValueAxis*& value_axis,
                                      BarValueLabels*& labels) {
    QChart* chart = new_chart(bars.title);
    // Held until the chart is complete, so a failure on the way leaves nothing behind.
    std::unique_ptr<QChartView> view(chart_view(chart, name));
    QBarSet* set = bar_set(bars.color);
    double largest = 0;
    for (double value : bars.values) {
        *set << value;
        largest = std::max(largest, value);
    }
    QAbstractBarSeries* series = bars.horizontal
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                     : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setBarWidth(0.8);
    chart->addSeries(series);

    auto* categories = new QBarCategoryAxis;
    categories->append(bars.categories);
    categories->setGridLineVisible(false);
    if (bars.horizontal) {
        // Product names stand one above the other in a row as high as a bar; at the default
        // size Qt shortens them to "..." or leaves them out once the main screen is shorter
        // than the window's own height (a maximised window on a 768-pixel screen).
        categories->setLabelsFont(sized(8));
        categories->setTruncateLabels(false);
    }
    chart->addAxis(categories, bars.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);
    value_axis = new QValueAxis;
    value_axis->setTitleText(bars.value_title);
    value_axis->setTitleFont(sized(10));
    set_value_range(value_axis, largest);
    chart->addAxis(value_axis, bars.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(value_axis);
    labels = new BarValueLabels(chart, series, place);
    return view;
}

QWidget* daily_sales_chart(const QList<reports::DayBucket>& buckets) {
    BarChart bars{
        QStringLiteral("7-Day Sales"), ui::colors::kBlue, {}, {}, QStringLiteral("Amount (T)")};
    for (const reports::DayBucket& bucket : buckets) {
        bars.categories << bucket.label;
        bars.values << bucket.amount;
    }
    QValueAxis* amounts = nullptr;
    BarValueLabels* labels = nullptr;
    auto view = bar_chart(bars, QStringLiteral("daily_sales_chart"), BarValueLabels::Place::Above,
                          amounts, labels);
    amounts->setGridLineVisible(false);
    for (int i = 0; i < buckets.size(); ++i) {
        if (buckets[i].amount > 0) {
            labels->add(i, buckets[i].amount, store::group_whole(buckets[i].amount));
        }
    }
    return view.release();
}

QWidget* top_products_chart(const QList<reports::ProductTotal>& rows) {
    if (rows.isEmpty()) {
        return message_label(kNoChartData, QStringLiteral("top_products_empty_label"));
    }
    BarChart bars{QStringLiteral("Top Products (Last 30 Days)"),
                  ui::colors::kGreen,
                  {},
                  {},
                  QStringLiteral("Number Sold"),
                  true};
    for (const reports::ProductTotal& row : rows) {
        bars.categories << row.name;
        bars.values << static_cast<double>(row.quantity);
    }
    QValueAxis* sold = nullptr;
    BarValueLabels* labels = nullptr;
    auto view = bar_chart(bars, QStringLiteral("top_products_chart"),
                          BarValueLabels::Place::RightOf, sold, labels);
    QPen grid = sold->gridLinePen();
    grid.setStyle(Qt::DashLine);
    grid.setColor(with_opacity(QStringLiteral("#000000"), kGridOpacity));
    sold->setGridLinePen(grid);
    for (int i = 0; i < rows.size(); ++i) {
        labels->add(i, bars.values[i], QString::number(rows[i].quantity));
    }
    return view.release();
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
