// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own libraries loaded at run time (printing, charts), found beside the program.
#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace store {

// Printing and the charts pull in large libraries (Qt PrintSupport with CUPS, Qt Charts with
// OpenGL) that the login window does not need; they live in modules of their own, loaded on
// first use or after the first window is on screen, so the program starts without them.

// The folders a module is looked for in, in order: the program's own folder (a build), the
// program's private library folder beside its bin/ (an installation, ../lib/cafe-accounting),
// then Qt's library paths.
QStringList program_module_folders();

// The path of `name`'s file (for example "cafe_print" -> ".../libcafe_print.so") in the first
// folder that has it; empty when none has.
QString find_program_module(const QString& name);

// Loads the module `name` (once; it stays loaded) and returns its `symbol`; throws
// ModuleMissing with the reason (the loader's own text, in English) when the file is missing,
// fails to load or lacks the symbol.
QFunctionPointer resolve_program_module(const QString& name, const char* symbol);

// Loads the module on a worker thread, so that its first use finds it loaded; a failure is
// left for that use to report.
void preload_program_module(const QString& name);

class ModuleMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace store
