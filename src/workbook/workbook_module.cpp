// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook module's factory: the XLSX files read and written through libzip, expat and
// libxlsxwriter.
#include "workbook/xlsx_files.h"

namespace {

// Puts the XLSX functions behind the `WorkbookFiles` interface: a caller gets the object from the
// C factory, and its virtual calls go straight to the matching free functions, with no state kept
// between them.
class XlsxFiles final : public workbook::WorkbookFiles {
  public:
    std::unique_ptr<workbook::SheetSource> open_sheet(const QString& path,
                                                      workbook::ReadLimits limits) const override {
        return workbook::open_xlsx_sheet(path, limits);
    }
    std::unique_ptr<workbook::SheetSource> open_sheet(QByteArray bytes,
                                                      workbook::ReadLimits limits) const override {
        return workbook::open_xlsx_sheet(std::move(bytes), limits);
    }
    void save(const QString& sheet_title, const QList<QList<QVariant>>& rows,
              const QString& path) const override {
        workbook::save_xlsx(sheet_title, rows, path);
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT const workbook::WorkbookFiles* cafe_workbook_files() {
    // Built on the first call and shared by later ones; callers borrow the pointer and must not
    // delete it.
    static const XlsxFiles files;
    return &files;
}
