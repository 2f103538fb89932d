// SPDX-License-Identifier: GPL-3.0-or-later
// A program on a pseudo-terminal: forked with forkpty, its terminal read until it closes.
#include "support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace test_support {

// Runs a program under a pseudo-terminal and gathers what it prints, its exit code and whether it
// ended by itself. The strings are laid out first, then forkpty splits the process: the child
// adjusts its environment and execs, the parent reads until the terminal closes or time runs out,
// typing the answer once the prompt has shown. One deadline covers both reading and waiting, and
// the child is reaped on each path. When forkpty fails, the defaults come back: not finished, exit
// code -1.
TerminalRun run_on_terminal(const QString& program, const QStringList& arguments,
                            const QStringList& environment, const QByteArray& prompt,
                            const QByteArray& answer, int bound_ms) {
    std::vector<QByteArray> argv_texts{QFile::encodeName(program)};
    for (const QString& argument : arguments) argv_texts.push_back(argument.toUtf8());
    // The pointers are taken once argv_texts is complete and stay valid only while it is left
    // alone; execv also needs the closing null.
    std::vector<char*> argv;
    for (QByteArray& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> settings;
    for (const QString& setting : environment) settings.push_back(setting.toUtf8());

    TerminalRun run;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // putenv keeps the pointer instead of copying, so settings must live until execv.
        for (QByteArray& setting : settings) ::putenv(setting.data());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const QDeadlineTimer deadline(bound_ms);
    bool answered = false;
    while (!deadline.hasExpired()) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the program's end closed the terminal
        run.shown.append(buffer, int(got));
        // Searches all the output so far, so a prompt split between two reads is still found.
        if (!answered && run.shown.contains(prompt)) {
            const QByteArray line = answer + '\n';
            answered = ::write(terminal, line.constData(), size_t(line.size())) == line.size();
        }
    }
    int status = 0;
    // A closed terminal does not prove the process has ended, so it gets the rest of the time.
    if (::waitpid(child, &status, WNOHANG) != child) {
        const bool ended = [&] {
            while (!deadline.hasExpired()) {
                if (::waitpid(child, &status, WNOHANG) == child) return true;
                ::usleep(10000);
            }
            return false;
        }();
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(terminal);
            return run;
        }
    }
    ::close(terminal);
    // A program killed by a signal counts as not finished too; a failed execv shows as exit code
    // 127.
    run.finished = WIFEXITED(status);
    run.exit_code = run.finished ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace test_support
