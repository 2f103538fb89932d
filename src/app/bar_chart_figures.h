// SPDX-License-Identifier: GPL-3.0-or-later
// One bar chart of the dashboard as plain figures, and the chart module that draws it.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace app {

// A one-set bar chart: the bars in category order (for horizontal bars the first is the
// lowest), the value axis from 0 with room beyond the longest bar for its label.
struct BarChartFigures {
    QString name;  // the view's object name
    QString title;
    QString color;
    QStringList categories;
    QList<double> values;
    QStringList value_texts;  // written at the end of each bar; an empty text writes nothing
    QFont value_font;
    QString value_title;
    bool horizontal = false;
    bool dashed_value_grid = false;  // otherwise the value axis draws no grid
};

// Qt Charts (with its OpenGL libraries) lives in this module, so that the program starts
// without it. Its one factory, `extern "C" QWidget* cafe_make_bar_chart(const
// app::BarChartFigures&)`, returns the chart's view (owned by the caller) or throws a
// std::exception.
inline const QString kChartModule = QStringLiteral("cafe_charts");
inline constexpr char kMakeBarChartSymbol[] = "cafe_make_bar_chart";
using MakeBarChart = QWidget* (*)(const BarChartFigures&);

// The chart drawn by the module, loaded on the first call; throws store::ModuleMissing (its reason
// isolated for Persian text) when it cannot be loaded.
QWidget* make_bar_chart(const BarChartFigures& figures);

// Starts loading the module on a worker (once the first window is shown).
void preload_chart_module();

}  // namespace app
