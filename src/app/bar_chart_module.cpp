// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard's charts through the chart module, loaded on first use.
#include "app/bar_chart_figures.h"

#include "store/program_module.h"
#include "ui/bidi_text.h"

namespace app {

namespace {

MakeBarChart chart_factory() {
    try {
        return reinterpret_cast<MakeBarChart>(
            store::resolve_program_module(kChartModule, kMakeBarChartSymbol));
    } catch (const store::ModuleMissing& missing) {
        // Shown after the chart's error lead, inside Persian text: a path and an English reason.
        throw store::ModuleMissing(
            ui::left_to_right(QString::fromStdString(missing.what())).toStdString());
    }
}

}  // namespace

QWidget* make_bar_chart(const BarChartFigures& figures) {
    // Resolved once; a failure is not kept, so the next chart tries again.
    static const MakeBarChart make = chart_factory();
    return make(figures);
}

void preload_chart_module() { store::preload_program_module(kChartModule); }

}  // namespace app
