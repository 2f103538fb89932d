// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard's charts through the chart module, loaded on first use.
#include "app/bar_chart_figures.h"

#include "store/program_module.h"

namespace app {

QWidget* make_bar_chart(const BarChartFigures& figures) {
    using MakeBarChart = QWidget* (*)(const BarChartFigures&);
    static const auto make = reinterpret_cast<MakeBarChart>(
        store::resolve_program_module(kChartModule, kMakeBarChartSymbol));
    return make(figures);
}

void preload_chart_module() { store::preload_program_module(kChartModule); }

}  // namespace app
