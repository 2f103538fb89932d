// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM (a shutdown, `kill`) turned into a call on the screen's thread.
#pragma once

#include <QObject>
#include <functional>

namespace app {

// From now on SIGTERM no longer ends the process at once: `on_signal` runs from the event loop,
// after the handler running at that moment (and any transaction it holds open) is done. The
// call belongs to `context` and ends with it. False when the signal cannot be caught.
bool on_termination_signal(QObject* context, std::function<void()> on_signal);

}  // namespace app
