// SPDX-License-Identifier: GPL-3.0-or-later
// The relay between a till and the tests' server: one thread polling its listening socket and
// every pair of connections, reading the till's side message by message.
#include "support/server_link_proxy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <list>
#include <stdexcept>
#include <thread>
#include <vector>

namespace test_support {

namespace {

// Relays traffic between tills that connect to a socket in a temporary folder and the real
// server's socket, and can break a connection around a COMMIT. One thread does all the polling and
// relaying. The till's bytes are gathered into whole protocol messages so that a COMMIT can be
// recognised, while the server's bytes pass through unread. A loss set on the owner is used up by
// the first COMMIT on any pair, and m_lost is set before the sockets close. The owner must outlive
// the thread.
const QByteArray kSocketName = QByteArrayLiteral("/.s.PGSQL.5432");
// The first messages of a connection carry no type byte; these two ask for encryption, which
// the server declines with one byte, and the start-up message follows.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// Read as unsigned bytes, since a plain char of 0x80 or more could turn negative and spoil the
// sum. The bytes 04 D2 16 2F give 80877103.
quint32 big_endian(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

bool send_all(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // error return; otherwise SIGPIPE would end the whole test process.
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Gives a listening or a connected socket that the caller must close, or -1 with nothing left
// open.
int unix_socket_at(const QByteArray& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of exactly the array's size is refused too, which leaves room for the ending zero
    // that the cleared address supplies.
    if (size_t(path.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const bool ok = listening ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 16) == 0
                              : ::connect(fd, raw, sizeof address) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct ServerLinkProxy::Relay {
    struct Pair {
        int till = -1;
        int server = -1;
        QByteArray from_till;  // what the till sent that is not yet a whole message
        bool started = false;  // the start-up message has passed
        bool drop_answer = false;
    };

    Relay(ServerLinkProxy& owner, QByteArray server_socket, int listener)
        : owner(owner), server_socket(std::move(server_socket)), listener(listener) {
        // The pipe must exist before the thread starts, because its reading end is in the first
        // poll.
        if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the relay");
        thread = std::thread([this] { run(); });
    }

    // The poll waits without a timeout, so a byte in the pipe is what ends it. The thread is
    // joined before anything is closed, since until then it may be using the same descriptors and
    // pairs.
    ~Relay() {
        const char stop = 1;
        (void)!::write(wake[1], &stop, 1);
        thread.join();
        for (Pair& pair : pairs) cut(pair);
        ::close(listener);
        ::close(wake[0]);
        ::close(wake[1]);
    }

    // Closes both sides together and marks them with -1, so a second cut does nothing. The pair
    // stays in the list until run() drops it at the start of its next round, which lets callers
    // cut a pair while looping over the list.
    static void cut(Pair& pair) {
        if (pair.till >= 0) ::close(pair.till);
        if (pair.server >= 0) ::close(pair.server);
        pair.till = pair.server = -1;
    }

    // Noted before the cut, which is what the till sees.
    void lose(Pair& pair) {
        owner.m_lost = true;
        cut(pair);
    }

    void accept_till() {
        const int till = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (till < 0) return;
        // Each till gets its own connection to the server; when that fails, the till sees its
        // connection close.
        const int server = unix_socket_at(server_socket, false);
        if (server < 0) {
            ::close(till);
            return;
        }
        pairs.push_back(Pair{till, server, {}, false, false});
    }

    // Passes on every whole message the till sent, watching for COMMIT.
    void pass_from_till(Pair& pair) {
        for (;;) {
            const QByteArray& buffer = pair.from_till;
            // The start-up message begins with its four-byte length, later ones with a type byte
            // and then the length. The length counts itself but not the type byte, hence the extra
            // 1: a COMMIT query has length 4 + 7 = 11 and takes 12 bytes in all.
            const qsizetype head = pair.started ? 5 : 4;
            if (buffer.size() < head) return;
            const qsizetype size = pair.started ? 1 + qsizetype(big_endian(buffer.constData() + 1))
                                                : qsizetype(big_endian(buffer.constData()));
            // An incomplete message stays in the buffer until read_till adds more.
            if (buffer.size() < size) return;
            // Copied out first, because buffer refers to the very bytes that the next line
            // removes.
            const QByteArray message = buffer.left(size);
            pair.from_till.remove(0, size);
            if (!pair.started) {
                // After a request for encryption the start-up message is still to come, so started
                // stays false and the next message is again read without a type byte. A message
                // under 8 bytes has no code to read.
                const quint32 code = size >= 8 ? big_endian(message.constData() + 4) : 0;
                pair.started = code != kSslRequest && code != kGssRequest;
            } else if (message.at(0) == 'Q' && message.mid(5) == QByteArrayLiteral("COMMIT\0")) {
                // Taking the loss and resetting it in one step makes it strike a single COMMIT.
                // CommitItself cuts before the message is passed on, so the server never receives
                // it; AnswerOfCommit passes it on and cuts when the server replies.
                const Loss loss = owner.m_loss.exchange(Loss::None);
                if (loss == Loss::CommitItself) return lose(pair);
                if (loss == Loss::AnswerOfCommit) pair.drop_answer = true;
            }
            if (!send_all(pair.server, message.constData(), message.size())) return cut(pair);
        }
    }

    void read_till(Pair& pair) {
        char chunk[16384];
        const ssize_t got = ::recv(pair.till, chunk, sizeof chunk, 0);
        // Zero means that the till has closed its side, a negative value an error; either way the
        // server's side is closed too.
        if (got <= 0) return cut(pair);
        pair.from_till.append(chunk, got);
        pass_from_till(pair);
    }

    void read_server(Pair& pair) {
        char chunk[16384];
        const ssize_t got = ::recv(pair.server, chunk, sizeof chunk, 0);
        if (got <= 0) return cut(pair);
        // The server has answered the COMMIT, so it is stored; the till never hears of it.
        if (pair.drop_answer) return lose(pair);
        if (!send_all(pair.till, chunk, got)) cut(pair);
    }

    void run() {
        for (;;) {
            // Pairs cut in the last round are dropped before the descriptors are gathered, so poll
            // is not given their -1.
            pairs.remove_if([](const Pair& pair) { return pair.till < 0; });
            std::vector<pollfd> watched{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const Pair& pair : pairs) {
                watched.push_back({pair.till, POLLIN, 0});
                watched.push_back({pair.server, POLLIN, 0});
            }
            // A failed poll, such as one interrupted by a signal, is simply tried again.
            if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0) continue;
            if (watched[0].revents) return;
            if (watched[1].revents & POLLIN) accept_till();
            std::size_t at = 2;
            for (Pair& pair : pairs) {
                const short till_events = watched[at++].revents;
                const short server_events = watched[at++].revents;
                if (pair.till >= 0 && till_events) read_till(pair);
                // read_till may just have cut this pair, so its server side is checked again
                // before reading.
                if (pair.server >= 0 && server_events) read_server(pair);
            }
        }
    }

    ServerLinkProxy& owner;
    QByteArray server_socket;
    int listener;
    int wake[2] = {-1, -1};
    std::list<Pair> pairs;
    std::thread thread;
};

ServerLinkProxy::ServerLinkProxy(const QString& server_socket_folder) {
    QByteArray folder = QByteArrayLiteral("/tmp/cafe-link-XXXXXX");
    // mkdtemp writes the chosen name over the X characters in place, so folder holds the real path
    // from here on.
    if (!::mkdtemp(folder.data())) throw std::runtime_error("no folder for the relay's socket");
    m_folder = QString::fromLocal8Bit(folder);
    // Already listening before the relay's thread starts, so a till that connects right after
    // construction waits in the queue and is not refused.
    const int listener = unix_socket_at(folder + kSocketName, true);
    if (listener < 0) throw std::runtime_error("the relay's socket cannot be made");
    m_relay = std::make_unique<Relay>(*this, QFile::encodeName(server_socket_folder) + kSocketName,
                                      listener);
}

ServerLinkProxy::~ServerLinkProxy() {
    // Ends the thread while the owner's members still exist, and only then removes the folder;
    // closing a Unix socket leaves its file behind.
    m_relay.reset();
    QDir(m_folder).removeRecursively();
}

}  // namespace test_support
