// SPDX-License-Identifier: GPL-3.0-or-later
// Input workbooks for the reader tests, written directly with libxlsxwriter.
#include "fixture_workbooks.h"

#include <xlsxwriter.h>
#include <QFile>
#include <stdexcept>

namespace fixtures {

namespace {

QByteArray utf8(const QString& text) { return text.toUtf8(); }

lxw_workbook* open_workbook(const QString& path, bool constant_memory = false) {
    lxw_workbook_options options{};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook) throw std::runtime_error("workbook_new failed");
    return workbook;
}

void close_workbook(lxw_workbook* workbook) {
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(error));
}

lxw_format* number_format(lxw_workbook* workbook, const char* code) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_num_format(format, code);
    return format;
}

}  // namespace

void write_mixed(const QString& path) {
    lxw_workbook* workbook = open_workbook(path);
    lxw_worksheet* first = workbook_add_worksheet(workbook, "Sheet1");
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, utf8(QStringLiteral("دوم")).constData());
    lxw_worksheet* third = workbook_add_worksheet(workbook, "Sheet3");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    worksheet_write_string(third, 0, 0, "third sheet", nullptr);
    worksheet_activate(sheet);

    const char* headers[] = {"نام", "قیمت", "تاریخ", "ساعت", "جمع", "موجود"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, c, headers[c], nullptr);

    lxw_format* grouped = number_format(workbook, "#,##0");
    lxw_format* iso_date = number_format(workbook, "yyyy-mm-dd");
    lxw_format* time = number_format(workbook, "[$-409]h:mm AM/PM");
    lxw_format* two_places = number_format(workbook, "0.00");
    lxw_format* builtin_date = workbook_add_format(workbook);
    format_set_num_format_index(builtin_date, 14);
    lxw_datetime date{kDate.year(), kDate.month(), kDate.day(), 0, 0, 0};

    worksheet_write_string(sheet, 1, 0, utf8(kPersian).constData(), nullptr);
    worksheet_write_number(sheet, 1, 1, 25000, grouped);
    worksheet_write_datetime(sheet, 1, 2, &date, iso_date);
    worksheet_write_number(sheet, 1, 3, 0.75, time);
    worksheet_write_formula_num(sheet, 1, 4, "=B2*2", nullptr, 50000);
    worksheet_write_boolean(sheet, 1, 5, 1, nullptr);

    worksheet_write_string(sheet, 2, 0, utf8(kBlanks).constData(), nullptr);
    worksheet_write_number(sheet, 2, 3, 3.5, two_places);
    worksheet_write_formula_str(sheet, 2, 4, "=\"x\"&\"y\"", nullptr, "xy");
    worksheet_write_datetime(sheet, 2, 5, &date, builtin_date);

    worksheet_write_number(sheet, 3, 0, 7, nullptr);
    close_workbook(workbook);
}

void write_formatted_number(const QString& path, double value, const QString& code,
                            int builtin_id) {
    lxw_workbook* workbook = open_workbook(path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* format = workbook_add_format(workbook);
    if (code.isEmpty()) {
        format_set_num_format_index(format, static_cast<uint8_t>(builtin_id));
    } else {
        format_set_num_format(format, utf8(code).constData());
    }
    worksheet_write_number(sheet, 0, 0, value, format);
    close_workbook(workbook);
}

void write_single_column_inline(const QString& path, int rows) {
    lxw_workbook* workbook = open_workbook(path, true);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (int r = 0; r < rows; ++r) {
        const QString text = QStringLiteral("ردیف %1").arg(r + 1);
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, utf8(text).constData(),
                               nullptr);
    }
    close_workbook(workbook);
}

void write_streamed_second_sheet(const QString& path) {
    lxw_workbook* workbook = open_workbook(path, true);
    lxw_worksheet* first = workbook_add_worksheet(workbook, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "فروش");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    worksheet_write_string(first, 5, 5, "far away", nullptr);
    worksheet_activate(sheet);
    worksheet_write_string(sheet, 0, 0, "نام", nullptr);
    worksheet_write_number(sheet, 0, 1, 5, nullptr);
    worksheet_write_string(sheet, 0, 2, " x ", nullptr);
    worksheet_write_string(sheet, 2, 0, "  ", nullptr);
    worksheet_write_string(sheet, 2, 2, "آخر", nullptr);
    close_workbook(workbook);
}

}  // namespace fixtures
