// SPDX-License-Identifier: GPL-3.0-or-later
// The network between a till and the tests' server, made to fail on cue: a relay on a Unix socket
// of its own that passes PostgreSQL's protocol both ways and can lose the connection around the
// next COMMIT, as a cable pulled at the worst moment would.
#pragma once

#include <QString>
#include <atomic>
#include <memory>

namespace test_support {

class ServerLinkProxy {
  public:
    enum class Loss {
        None,
        // COMMIT reaches the server, which stores the transaction; its answer never comes back.
        AnswerOfCommit,
        // COMMIT never reaches the server, so the transaction is rolled back there.
        CommitItself,
    };

    // Relays to the server listening in `server_socket_folder` (port 5432). Throws
    // std::runtime_error when its own socket cannot be made.
    explicit ServerLinkProxy(const QString& server_socket_folder);
    ~ServerLinkProxy();
    ServerLinkProxy(const ServerLinkProxy&) = delete;
    ServerLinkProxy& operator=(const ServerLinkProxy&) = delete;

    // The folder of the relay's socket, given to libpq as the host.
    QString socket_folder() const { return m_folder; }

    // Loses the connection that carries the next COMMIT, in the way named; once.
    void lose_next_commit(Loss loss) { m_loss = loss; }
    // Whether a connection was lost as asked.
    bool lost() const { return m_lost; }

  private:
    struct Relay;

    QString m_folder;
    std::atomic<Loss> m_loss{Loss::None};
    std::atomic<bool> m_lost{false};
    std::unique_ptr<Relay> m_relay;
};

}  // namespace test_support
