// SPDX-License-Identifier: GPL-3.0-or-later
// Generated sales files of growing size for the growth benchmarks, and a meter of the screen
// thread's stalls while an operation runs.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace bench_support {

// The sizes the growth benchmarks run at: ten years of sales each, three lines an invoice.
const std::vector<int>& growth_sizes();

// A database file of ten years holding `invoices` invoices, generated once into the cache
// folder (the environment variable CAFE_BENCH_CACHE, else ~/.cache/cafe-bench) and reused by
// later runs. The files are never part of the source tree.
QString growth_file(int invoices);

// The folder growth_file() generates into.
QString growth_cache_folder();

// Notes how late a 1 ms timer on the calling thread fires while an operation runs: the largest
// gap is the longest time the thread's event loop was kept from running.
class StallMeter : public QObject {
  public:
    StallMeter();
    void start();
    // Stops the timer and returns the largest gap between two ticks (or since start), in ms.
    double stop();

  private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_largest_ns = 0;
};

// Runs the event loop until `done` returns true or `timeout_ms` passes; returns `done()`.
bool run_events_until(const std::function<bool()>& done, int timeout_ms = 600'000);

}  // namespace bench_support
