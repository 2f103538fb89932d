// SPDX-License-Identifier: GPL-3.0-or-later
// Generated sales files of growing size for the growth benchmarks, and the stall meter.
#include "growth.h"

#include "sales_history.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QThread>

namespace bench_support {

// Supplies sales databases at fixed invoice counts and measures how long the calling thread's
// event loop goes without running. growth_file() hands a path in the cache folder to
// sales_history_file(), which builds the database only when it is absent. A StallMeter ticks only
// while events are processed, which run_events_until() does on the thread that waits.
const std::vector<int>& growth_sizes() {
    static const std::vector<int> sizes{10'000, 100'000, 1'000'000, 5'000'000};
    return sizes;
}

QString growth_cache_folder() {
    QString folder = qEnvironmentVariable("CAFE_BENCH_CACHE");
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.cache/cafe-bench");
    QDir().mkpath(folder);
    return folder;
}

QString growth_file(int invoices) {
    SalesHistory history;
    history.invoices = invoices;
    // The name carries only the invoice count, so files cached before a change to the other
    // SalesHistory defaults must be deleted to be rebuilt.
    return sales_history_file(
        growth_cache_folder() + QStringLiteral("/sales-%1-invoices.db").arg(invoices), history);
}

StallMeter::StallMeter() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void StallMeter::start() {
    m_clock.start();
    m_last_ns = 0;
    m_largest_ns = 0;
    m_timer.start();
}

void StallMeter::tick() {
    const qint64 now = m_clock.nsecsElapsed();
    m_largest_ns = std::max(m_largest_ns, now - m_last_ns);
    m_last_ns = now;
}

double StallMeter::stop() {
    // This tick by hand counts a stall still under way, which the timer has had no chance to
    // report.
    tick();
    m_timer.stop();
    return static_cast<double>(m_largest_ns) / 1e6;
}

bool run_events_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) QThread::usleep(200);
    }
    return done();
}

}  // namespace bench_support
