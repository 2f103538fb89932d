// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the cafe logo at 80 by 80 (ui::read_scaled_image) from files of every size a user
// may choose: the main screen's header waits for it.
#include "ui/scaled_image.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A grey picture of side x side pixels saved as `suffix`, made once.
QString picture(int side, const char* suffix) {
    const QString path =
        folder().filePath(QStringLiteral("logo_%1.%2").arg(side).arg(QLatin1String(suffix)));
    if (!QFile::exists(path)) {
        QImage image(side, side, QImage::Format_Grayscale8);
        image.fill(128);
        image.save(path);
    }
    return path;
}

void run(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        auto result = ui::read_scaled_image(path, QSize(80, 80));
        benchmark::DoNotOptimize(result);
    }
}

void BM_logo_png(benchmark::State& state) {
    run(state, picture(static_cast<int>(state.range(0)), "png"));
}
void BM_logo_jpeg(benchmark::State& state) {
    run(state, picture(static_cast<int>(state.range(0)), "jpg"));
}

BENCHMARK(BM_logo_png)->Arg(512)->Arg(4000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_logo_jpeg)->Arg(512)->Arg(4000)->Arg(12000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
