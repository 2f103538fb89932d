// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook module: the XLSX reading and writing (libzip, expat, libxlsxwriter) in a library
// of its own, loaded on first use, so that the program starts without those libraries.
#pragma once

#include "workbook/read_limits.h"
#include "workbook/sheet_stream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace workbook {

// The module's name (libcafe_workbook.so beside the program, store/program_module.h) and its one
// factory: `extern "C" const workbook::WorkbookFiles* cafe_workbook_files()`, owned by the module.
inline const QString kWorkbookModule = QStringLiteral("cafe_workbook");
inline constexpr char kWorkbookFilesSymbol[] = "cafe_workbook_files";

// The lead of the refusal when the module cannot be loaded; the loader's reason follows it.
inline const QString kWorkbookModuleMissing =
    QStringLiteral("بخش فایل‌های اکسل برنامه بارگیری نشد: ");

// An open workbook's active sheet, as SheetStream reads it.
class SheetSource {
  public:
    virtual ~SheetSource() = default;
    virtual QString sheet_title() const = 0;
    virtual int stated_row_count() const = 0;
    virtual SheetStream::Read read(SheetRow& row) = 0;
    virtual qint64 bytes_read() const = 0;
    virtual qint64 bytes_total() const = 0;
};

// What the module does (xlsx_files.h); each throws as SheetStream and WorkbookWriter say.
class WorkbookFiles {
  public:
    virtual ~WorkbookFiles() = default;
    virtual std::unique_ptr<SheetSource> open_sheet(const QString& path,
                                                    ReadLimits limits) const = 0;
    virtual std::unique_ptr<SheetSource> open_sheet(QByteArray bytes, ReadLimits limits) const = 0;
    virtual void save(const QString& sheet_title, const QList<QList<QVariant>>& rows,
                      const QString& path) const = 0;
};
using GetWorkbookFiles = const WorkbookFiles* (*)();

// The module's functions, the module loaded on the first call. Throws WorkbookError
// (kWorkbookModuleMissing and the reason) when it cannot be loaded; the next call tries again.
const WorkbookFiles& workbook_files();

// Starts loading the module on a worker (once the first window is shown).
void preload_workbook_files();

}  // namespace workbook
