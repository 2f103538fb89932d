// SPDX-License-Identifier: GPL-3.0-or-later
// Dumps and restores through the server's own tools, pg_dump and pg_restore.
#include "store/server_backup.h"

#include "store/backup_files.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <cerrno>

namespace store {
namespace {

const QString kPgDump = QStringLiteral("pg_dump");
const QString kPgRestore = QStringLiteral("pg_restore");

// A line of pg_restore --list for a table's rows: "3350; 0 16390 TABLE DATA public invoices cafe".
const QRegularExpression kTableDataLine(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ (\\S+) "),
                                        QRegularExpression::MultilineOption);

struct ToolRun {
    bool succeeded = false;
    QByteArray output;
    QString errors;  // on one line
};

// Runs one of the server's tools to its end. libpq reads the password from PGPASSFILE or
// ~/.pgpass; one that was asked for is handed over in the environment, which only the same user
// can read, and never on the command line, which every user's process listing shows. The tools
// never prompt (--no-password): they run without a terminal.
ToolRun run_tool(const QString& program, const QStringList& arguments, const QString& password,
                 const QString& shown_file) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty()) environment.insert(QStringLiteral("PGPASSWORD"), password);
    tool.setProcessEnvironment(environment);
    tool.start(program, QStringList{QStringLiteral("--no-password")} + arguments);
    if (!tool.waitForStarted(-1))
        throw BackupError(failure_on(
            shown_file,
            QStringLiteral("برنامهٔ %1 پیدا نشد یا اجرا نشد (بستهٔ %2 را نصب کنید)")
                .arg(isolated(program), isolated(QStringLiteral("postgresql-client-15")))));
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    ToolRun run;
    run.succeeded = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    run.output = tool.readAllStandardOutput();
    run.errors = one_line(QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
    if (run.errors.isEmpty() && !run.succeeded)
        run.errors = QStringLiteral("%1 exited with status %2").arg(program).arg(tool.exitCode());
    return run;
}

void create_private_file(const QString& path, const QString& shown) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw BackupError(failure_on(shown, errno));
    ::close(fd);
}

}  // namespace

QString dump_stem(const ServerLocation& server) { return server.database; }

BackupFile dump_server(const ServerLocation& server, const QString& password, const QString& folder,
                       const LocalDateTime& now) {
    const QString stem = dump_stem(server);
    make_private_folder(folder);
    remove_stale_partials(folder, stem, kDumpSuffix);
    const QString target = QDir(folder).filePath(backup_file_name(stem, now, kDumpSuffix));
    const QString partial = partial_path(folder, backup_file_name(stem, now, kDumpSuffix));
    QFile::remove(partial);
    try {
        // Made here for its owner only; pg_dump writes into it and keeps its mode.
        create_private_file(partial, target);
        const ToolRun dump =
            run_tool(kPgDump,
                     {QStringLiteral("--format=custom"), QStringLiteral("--file=") + partial,
                      QStringLiteral("--dbname=") + server.connection_string()},
                     password, target);
        if (!dump.succeeded) throw BackupError(failure_on(target, isolated(dump.errors)));
        set_mode(partial, 0600);
        sync_path(partial, O_RDONLY);
        if (const auto problem = check_dump(partial))
            throw BackupError(failure_on(
                target, QStringLiteral("نسخه از بررسی سلامت رد شد: ") + isolated(*problem)));
        if (::rename(QFile::encodeName(partial).constData(),
                     QFile::encodeName(target).constData()) != 0)
            throw BackupError(failure_on(target, errno));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    sync_path(QDir(folder).absolutePath(), O_RDONLY | O_DIRECTORY);
    return BackupFile{target, now, QFileInfo(target).size()};
}

std::optional<QString> check_dump(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return system_reason(errno);
    if (!S_ISREG(status.st_mode)) return QStringLiteral("not a regular file");
    ToolRun list;
    try {
        list = run_tool(kPgRestore, {QStringLiteral("--list"), path}, {}, path);
    } catch (const BackupError& failure) {
        return failure.text();  // pg_restore is missing
    }
    if (!list.succeeded) return list.errors;
    QSet<QString> with_rows;
    auto lines = kTableDataLine.globalMatch(QString::fromUtf8(list.output));
    while (lines.hasNext()) with_rows.insert(lines.next().captured(1));
    QStringList missing;
    for (const ProgramTable& table : program_tables()) {
        if (!with_rows.contains(table.name)) missing << table.name;
    }
    if (!missing.isEmpty())
        return QStringLiteral("the dump holds no rows of ") + missing.join(QStringLiteral(", "));
    return std::nullopt;
}

QList<BackupFile> list_dumps(const QString& folder, const QString& stem) {
    return list_backups(folder, stem, kDumpSuffix);
}

void remove_old_dumps(const QString& folder, const QString& stem, const QString& keep) {
    const QString kept_path = QFileInfo(keep).absoluteFilePath();
    for (const BackupFile& dump : backups_to_remove(list_dumps(folder, stem))) {
        if (QFileInfo(dump.path).absoluteFilePath() != kept_path) QFile::remove(dump.path);
    }
}

void restore_dump(const QString& dump, const ServerLocation& server, const QString& password) {
    if (!QFileInfo::exists(dump)) throw BackupError(failure_on(dump, ENOENT));
    if (const auto problem = check_dump(dump)) throw NotABackupError(dump, *problem);
    const QString connection = QStringLiteral("restore-") + QUuid::createUuid().toString();
    try {
        const QSqlDatabase db = open_server_database(connection, server, password);
        Dialect::of(db).check_database(db);
        refuse_unless_empty(db);
    } catch (const SqlError& refusal) {
        QSqlDatabase::removeDatabase(connection);
        throw BackupError(refusal.text());
    }
    QSqlDatabase::removeDatabase(connection);
    // One transaction: a failure halfway leaves the database as empty as it was.
    const ToolRun restore =
        run_tool(kPgRestore,
                 {QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                  QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                  QStringLiteral("--dbname=") + server.connection_string(), dump},
                 password, dump);
    if (!restore.succeeded) throw BackupError(failure_on(dump, isolated(restore.errors)));
    // The table of contents names the tables, not their columns: a dump of other tables under
    // the same names is found out only now, and said so, since the program would refuse to start
    // on that database.
    QStringList missing;
    try {
        const QSqlDatabase db = open_server_database(connection, server, password);
        missing = Dialect::of(db).missing_schema(db);
    } catch (const SqlError& failure) {
        QSqlDatabase::removeDatabase(connection);
        throw BackupError(failure.text());
    }
    QSqlDatabase::removeDatabase(connection);
    if (!missing.isEmpty())
        throw NotABackupError(dump,
                              QStringLiteral("%1 now holds it, without %2; drop that database")
                                  .arg(server.database, missing.join(QStringLiteral(", "))));
}

}  // namespace store
