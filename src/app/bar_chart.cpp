// SPDX-License-Identifier: GPL-3.0-or-later
// The chart module: the dashboard's bar charts drawn with Qt Charts. The chart is a child of its
// view, which the caller places in the main screen, so leaving the main screen releases both.
#include "app/bar_chart_figures.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QValueAxis>
#include <cmath>
#include <memory>
#include <type_traits>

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
    void add(int index, double value, const QString& text, const QFont& font) {
        auto* item = new QGraphicsSimpleTextItem(text, m_chart);
        item->setFont(font);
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

QChartView* chart_view(QChart* chart, const QString& name) {
    auto* view = new QChartView(chart);  // the view owns the chart
    view->setObjectName(name);
    view->setLayoutDirection(Qt::LeftToRight);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(120);
    return view;
}

QWidget* bar_chart(const BarChartFigures& bars) {
    QChart* chart = new_chart(bars.title);
    // Held until the chart is complete, so a failure on the way leaves nothing behind.
    std::unique_ptr<QChartView> view(chart_view(chart, bars.name));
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
    auto* value_axis = new QValueAxis;
    value_axis->setTitleText(bars.value_title);
    value_axis->setTitleFont(sized(10));
    set_value_range(value_axis, largest);
    chart->addAxis(value_axis, bars.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(value_axis);
    if (bars.dashed_value_grid) {
        QPen grid = value_axis->gridLinePen();
        grid.setStyle(Qt::DashLine);
        grid.setColor(with_opacity(QStringLiteral("#000000"), kGridOpacity));
        value_axis->setGridLinePen(grid);
    } else {
        value_axis->setGridLineVisible(false);
    }
    auto* labels = new BarValueLabels(
        chart, series,
        bars.horizontal ? BarValueLabels::Place::RightOf : BarValueLabels::Place::Above);
    for (int i = 0; i < bars.value_texts.size() && i < bars.values.size(); ++i) {
        if (!bars.value_texts[i].isEmpty()) {
            labels->add(i, bars.values[i], bars.value_texts[i], bars.value_font);
        }
    }
    return view.release();
}

}  // namespace
}  // namespace app

extern "C" Q_DECL_EXPORT QWidget* cafe_make_bar_chart(const app::BarChartFigures& figures) {
    return app::bar_chart(figures);
}

// The loader calls the factory through this type.
static_assert(std::is_same_v<decltype(&cafe_make_bar_chart), app::MakeBarChart>);
