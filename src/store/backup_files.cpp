// SPDX-License-Identifier: GPL-3.0-or-later
// Backup file operations through the system's calls, so that a failure can say why.
#include "store/backup_files.h"

#include "store/backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace store {

// Reasons the user can act on are said in Persian; any other stays as the system gives it,
// isolated so that its left-to-right text keeps its order inside the Persian line.
QString isolated(const QString& run) { return QChar(0x2066) + run + QChar(0x2069); }

QString one_line(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("; "));
    text.replace(QLatin1Char('\n'), QLatin1String("; "));
    text.replace(QLatin1Char('\r'), QLatin1String("; "));
    return text;
}

QString system_reason(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("دیسک پر است");
        case EACCES:
        case EPERM:
            return QStringLiteral("اجازهٔ دسترسی نیست");
        case EROFS:
            return QStringLiteral("فقط‌خواندنی است");
        case ENOENT:
            return QStringLiteral("پیدا نشد");
        default:
            return isolated(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// "{file}: {reason}", one line.
QString failure_on(const QString& path, const QString& reason) {
    return one_line(isolated(QDir::toNativeSeparators(path)) + QStringLiteral(": ") + reason);
}

QString failure_on(const QString& path, int error) {
    return failure_on(path, system_reason(error));
}

void sync_path(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) throw BackupError(failure_on(path, errno));
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) throw BackupError(failure_on(path, error));
}

// Creates the missing folders of `path` for their owner only: they hold copies of every sale. A
// folder that exists keeps its mode.
void make_private_folder(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (QString folder = absolute; !QFileInfo::exists(folder); folder = QFileInfo(folder).path()) {
        missing.prepend(folder);
        if (QFileInfo(folder).path() == folder) break;
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            throw BackupError(failure_on(folder, errno));
    }
    if (!QFileInfo(absolute).isDir()) throw BackupError(failure_on(absolute, ENOTDIR));
}

// The permission bits of a file, or nothing when it cannot be read.
std::optional<mode_t> file_mode(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return status.st_mode & 07777;
}

void set_mode(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        throw BackupError(failure_on(path, errno));
}

// Renames without ever replacing a file at `to`.
void rename_or_throw(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return;
    int error = errno;
    // A file system that cannot refuse a replacement: the name was found free just before.
    if ((error == EINVAL || error == ENOSYS) && !QFileInfo::exists(to)) {
        if (::rename(source.constData(), target.constData()) == 0) return;
        error = errno;
    }
    throw BackupError(failure_on(to, error));
}

// Copies a file with the system's calls, so a failure says why (a full disk, no permission).
void copy_file(const QString& from, const QString& to, mode_t mode) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK);
    if (in < 0) throw BackupError(failure_on(from, errno));
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw BackupError(failure_on(to, error));
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    QString failure;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = failure_on(from, errno);
            break;
        }
        if (got == 0) break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer.constData() + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                failure = failure_on(to, errno);
                break;
            }
            written += put;
        }
        if (!failure.isEmpty()) break;
    }
    if (failure.isEmpty() && ::fsync(out) != 0) failure = failure_on(to, errno);
    ::close(in);
    if (::close(out) != 0 && failure.isEmpty()) failure = failure_on(to, errno);
    if (!failure.isEmpty()) throw BackupError(failure);
}

}  // namespace store
