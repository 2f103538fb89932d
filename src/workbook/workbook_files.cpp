// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook module, found and loaded on first use.
#include "workbook/workbook_files.h"

#include "store/bidi_text.h"
#include "store/program_module.h"
#include "workbook/workbook_error.h"

namespace workbook {
namespace {

const WorkbookFiles* load() {
    try {
        const auto get = reinterpret_cast<GetWorkbookFiles>(
            store::resolve_program_module(kWorkbookModule, kWorkbookFilesSymbol));
        return get();
    } catch (const store::ModuleMissing& missing) {
        throw WorkbookError(kWorkbookModuleMissing +
                            store::left_to_right(QString::fromStdString(missing.what())));
    }
}

}  // namespace

const WorkbookFiles& workbook_files() {
    // Loaded once; a failure is not kept, so the next call tries again.
    static const WorkbookFiles* const files = load();
    return *files;
}

void preload_workbook_files() { store::preload_program_module(kWorkbookModule); }

}  // namespace workbook
