// SPDX-License-Identifier: GPL-3.0-or-later
// Process start to the first paint of the login window, against a bare Qt window with one
// Persian label to its own first paint, and the shared libraries each has mapped by then.
//
// Both programs run on the offscreen platform with Qt's painting log switched on; the first
// "Flushing top level" line on their error stream is the first paint reaching the screen. The
// program starts on an existing empty file (made by a first run), so what is measured is an
// ordinary start, not the creation of a file.
#include "support/process_maps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

struct Start {
    double ms = 0;
    int libraries = 0;
};

// Starts `program` and waits for its first flush to the screen; stops it with SIGTERM and waits
// for it to end.
std::optional<Start> time_first_paint(const QString& program, const QStringList& arguments,
                                      const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return std::nullopt;
    std::optional<Start> start;
    QByteArray pending;
    while (!start && process.state() == QProcess::Running) {
        if (!process.waitForReadyRead(10000)) break;
        pending += process.readAllStandardError();
        if (pending.contains("qt.widgets.painting: Flushing top level")) {
            start = Start{
                clock.nsecsElapsed() / 1e6,
                static_cast<int>(test_support::mapped_shared_objects(process.processId()).size())};
        }
        pending = pending.mid(std::max<qsizetype>(0, pending.lastIndexOf('\n')));
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString cafe = folder + QStringLiteral("/../cafe");
    const QString floor = folder + QStringLiteral("/startup_floor");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QTemporaryDir data;
    const QString database = data.filePath(QStringLiteral("cafe.db"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.widgets.painting=true"));
    environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), QStringLiteral("bench-startup"));
    const QStringList cafe_arguments{QStringLiteral("--database"), database};
    const auto start_program = [&] {
        const auto start = time_first_paint(cafe, cafe_arguments, environment);
        // Stopped by a signal, the program leaves its lock behind; removed, so that every start
        // is an ordinary one and not the check that follows an unclean end.
        QFile::remove(database + QStringLiteral(".lock"));
        return start;
    };

    // The first run creates the file; from then on every start opens an existing empty file.
    if (!start_program()) {
        std::fprintf(stderr, "the program did not paint its login window\n");
        return 1;
    }
    QList<double> program_ms, floor_ms;
    int program_libraries = 0, floor_libraries = 0;
    for (int run = 0; run < runs; ++run) {
        // Alternating, so that both meet the same load and the same warm caches.
        const bool floor_first = run % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool is_floor = (turn == 0) == floor_first;
            const auto start =
                is_floor ? time_first_paint(floor, {}, environment) : start_program();
            if (!start) {
                std::fprintf(stderr, "%s did not paint\n", is_floor ? "the floor" : "the program");
                return 1;
            }
            (is_floor ? floor_ms : program_ms) << start->ms;
            (is_floor ? floor_libraries : program_libraries) = start->libraries;
        }
    }
    const double program = median(program_ms), bare = median(floor_ms);
    std::printf("runs %d\n", runs);
    std::printf("login window first paint  %7.1f ms median, %d shared libraries mapped\n", program,
                program_libraries);
    std::printf("bare window first paint   %7.1f ms median, %d shared libraries mapped\n", bare,
                floor_libraries);
    std::printf("ratio                     %7.2f\n", program / bare);
    return 0;
}
