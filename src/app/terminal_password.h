// SPDX-License-Identifier: GPL-3.0-or-later
// The server's password asked on the terminal, for the actions that run without a display.
#pragma once

#include "store/server_connection.h"

#include <QString>
#include <optional>

namespace app {

// Writes `prompt` to the controlling terminal and reads one line from it with the typed
// characters not shown. Nothing when the process has no terminal or the input ends first.
std::optional<QString> read_password_from_terminal(const QString& prompt);

// The prompt for store::open_server_database in a console run, naming the server's user.
store::PasswordPrompt terminal_password_prompt(const store::ServerLocation& location);

// The password a console action gives the server, asked on the terminal (as
// terminal_password_prompt does) only when the server wants one that libpq does not find;
// otherwise, or when the terminal gives none, an empty text, and the action fails with the
// server's own refusal.
QString console_server_password(const store::ServerLocation& location);

}  // namespace app
