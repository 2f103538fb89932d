// SPDX-License-Identifier: GPL-3.0-or-later
// The server's password typed on a real terminal (a pseudo-terminal the test opens): read as
// typed, never shown, and nothing without a terminal.
#include "app/terminal_password.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QTest>
#include <cstdio>

namespace {

// What the terminal shows until it closes or `deadline` passes.
QByteArray read_until_closed(int master, const QDeadlineTimer& deadline) {
    QByteArray shown;
    while (!deadline.hasExpired()) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, int(got));
    }
    return shown;
}

}  // namespace

class TestTerminalPassword : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void typed_password_is_read_and_not_shown() {
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
        QVERIFY(child >= 0);
        if (child == 0) {
            const auto password = app::read_password_from_terminal(QStringLiteral("Password: "));
            std::printf("read[%s]\n", password ? password->toUtf8().constData() : "(none)");
            std::fflush(stdout);
            ::_exit(0);
        }
        const QDeadlineTimer deadline(20000);
        QByteArray shown;
        while (!shown.contains("Password: ") && !deadline.hasExpired()) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) shown.append(buffer, int(got));
        }
        QVERIFY2(shown.contains("Password: "), shown.constData());
        QVERIFY(::write(master, "s3cret-42\n", 10) == 10);
        shown += read_until_closed(master, deadline);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::close(master);
        QVERIFY2(shown.contains("read[s3cret-42]"), shown.constData());
        // Typed with the echo off: the only copy on the terminal is the one the child printed.
        QCOMPARE(shown.count("s3cret-42"), 1);
    }

    void nothing_without_a_terminal() {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::setsid();  // no controlling terminal from here on
            ::_exit(app::read_password_from_terminal(QStringLiteral("Password: ")) ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPassword)
#include "tst_terminal_password.moc"
