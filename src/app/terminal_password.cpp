// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a line from the terminal with its echo switched off.
#include "app/terminal_password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <QByteArray>

namespace app {

std::optional<QString> read_password_from_terminal(const QString& prompt) {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return std::nullopt;
    termios before{};
    const bool has_modes = ::tcgetattr(terminal, &before) == 0;
    if (has_modes) {
        termios silent = before;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(terminal, TCSAFLUSH, &silent);
    }
    const QByteArray text = prompt.toUtf8();
    if (::write(terminal, text.constData(), size_t(text.size())) < 0) {
        // The prompt is a courtesy; the line is read all the same.
    }
    QByteArray line;
    bool ended = false;
    for (char c = 0;;) {
        const ssize_t got = ::read(terminal, &c, 1);
        if (got <= 0) {
            ended = true;
            break;
        }
        if (c == '\n' || c == '\r') break;
        line.append(c);
    }
    if (has_modes) ::tcsetattr(terminal, TCSAFLUSH, &before);
    ::close(terminal);
    // Nothing of the password stays in the buffer.
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    if (ended) return std::nullopt;
    return password;
}

store::PasswordPrompt terminal_password_prompt(const store::ServerLocation& location) {
    return [user = store::login_user(location)] {
        return read_password_from_terminal(
            QStringLiteral("Password of %1 on the server: ").arg(user));
    };
}

QString console_server_password(const store::ServerLocation& location) {
    if (!store::server_wants_password(location)) return {};
    return terminal_password_prompt(location)().value_or(QString());
}

}  // namespace app
