// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes taken as a workbook and read to the end of its active sheet.
// A refusal (WorkbookError) is the expected outcome for most inputs; anything else that
// escapes, and any crash or sanitizer report, is a finding.
#include "workbook/workbook_error.h"
#include "workbook/xlsx_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Lower limits than the program's, so one input cannot keep the fuzzer busy for long.
    workbook::ReadLimits limits;
    limits.max_part_bytes = qint64(64) << 20;
    limits.max_total_bytes = qint64(96) << 20;
    limits.ratio_after_bytes = qint64(4) << 20;
    try {
        // The module's reader itself, linked in: the program reaches it through SheetStream.
        const auto sheet = workbook::open_xlsx_sheet(
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
        (void)sheet->sheet_title();
        workbook::SheetRow row;
        while (sheet->read(row) != workbook::SheetStream::Read::End) {
            (void)sheet->bytes_read();
        }
    } catch (const workbook::WorkbookError&) {
    }
    return 0;
}
