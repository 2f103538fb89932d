// SPDX-License-Identifier: GPL-3.0-or-later
// The signal handler only writes a byte to a socket pair; a notifier reads it in the event loop.
#include "app/termination_signal.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>

namespace app {
namespace {

int g_signal_socket[2] = {-1, -1};

void note_signal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full socket already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_signal_socket[0], &byte, 1);
}

}  // namespace

bool on_termination_signal(QObject* context, std::function<void()> on_signal) {
    if (g_signal_socket[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_socket) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signal_socket[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [on_signal = std::move(on_signal)] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t read = ::read(g_signal_socket[1], &byte, 1);
                         on_signal();
                     });
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace app
