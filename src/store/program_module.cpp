// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and loading the program's own modules.
#include "store/program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThreadPool>

namespace store {

// Turns a bare module name into a loaded library and a function pointer. The folder list is built
// anew for each search, so QCoreApplication must already exist; the first matching file wins and
// its absolute path goes to QLibrary. Resolving throws ModuleMissing at whichever step fails,
// while preloading does the same search and load early and drops a failure. Nothing is kept here
// between calls: the two share a module through QLibrary itself, so neither has to run first.
QStringList program_module_folders() {
    const QString program_folder = QCoreApplication::applicationDirPath();
    QStringList folders{program_folder, QDir::cleanPath(program_folder +
                                                        QStringLiteral("/../lib/cafe-accounting"))};
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

QString find_program_module(const QString& name) {
    for (const QString& folder : program_module_folders()) {
        const QDir dir(folder);
        // The .so name is tried before the two .dll names within a folder, but a .dll in an
        // earlier folder still beats a .so in a later one.
        for (const QString& file :
             {QStringLiteral("lib%1.so").arg(name), QStringLiteral("lib%1.dll").arg(name),
              QStringLiteral("%1.dll").arg(name)}) {
            const QFileInfo candidate(dir.filePath(file));
            if (candidate.isFile()) return candidate.absoluteFilePath();
        }
    }
    return {};
}

QFunctionPointer resolve_program_module(const QString& name, const char* symbol) {
    const QString path = find_program_module(name);
    if (path.isEmpty()) {
        throw ModuleMissing(QStringLiteral("lib%1.so not found in %2")
                                .arg(name, program_module_folders().join(QStringLiteral(", ")))
                                .toStdString());
    }
    // A QLibrary left behind does not unload the module, so every caller shares one load.
    QLibrary library(path);
    if (!library.load()) throw ModuleMissing(library.errorString().toStdString());
    const QFunctionPointer function = library.resolve(symbol);
    if (!function) throw ModuleMissing(library.errorString().toStdString());
    return function;
}

void preload_program_module(const QString& name) {
    const QString path = find_program_module(name);
    if (path.isEmpty()) return;
    QThreadPool::globalInstance()->start([path] { QLibrary(path).load(); });
}

}  // namespace store
