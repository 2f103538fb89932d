// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a one-sheet workbook with libxlsxwriter, through a temporary file beside the target.
#include "workbook/xlsx_files.h"

#include "store/bidi_text.h"
#include "workbook/refusal_texts.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace workbook {

namespace {

constexpr qsizetype kMaxSheetTitle = 31;

// libxlsxwriter's own reason, as it gives it.
QString lxw_text(lxw_error error) {
    return isolated_message(QString::fromUtf8(lxw_strerror(error)));
}

QString cannot_save(const QString& path, const QString& reason) {
    return QStringLiteral("فایل در %1 ذخیره نشد: %2").arg(store::left_to_right(path), reason);
}

bool is_number(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// Closes (and so frees) a workbook that was not closed on the way, without writing it out on
// purpose: the temporary file it leaves is removed by its owner.
struct WorkbookCloser {
    lxw_workbook* workbook = nullptr;
    ~WorkbookCloser() {
        if (workbook) workbook_close(workbook);
    }
    lxw_error close() { return workbook_close(std::exchange(workbook, nullptr)); }
};

QString sheet_title_problem(lxw_workbook* workbook, const QString& title) {
    if (title.isEmpty()) return QStringLiteral("نام برگه خالی است");
    // Excel counts UTF-16 units; libxlsxwriter counts characters and would let some through.
    if (title.size() > kMaxSheetTitle) {
        return QStringLiteral("نام برگه %1 از %2 نویسه بلندتر است")
            .arg(quoted(title))
            .arg(kMaxSheetTitle);
    }
    const lxw_error error = workbook_validate_sheet_name(workbook, title.toUtf8().constData());
    if (error == LXW_NO_ERROR) return {};
    return QStringLiteral("نام برگه %1 به کار نمی‌رود: %2")
        .arg(quoted(title), lxw_text(error));
}

// Writes one cell; returns the problem, or an empty text.
QString write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    lxw_error error = LXW_NO_ERROR;
    if (is_number(value)) {
        const double number = value.toDouble();
        // libxlsxwriter would write "nan" or "inf", which Excel refuses to open.
        if (!std::isfinite(number)) return QStringLiteral("مقدار، عدد متناهی نیست");
        error = worksheet_write_number(sheet, row, column, number, nullptr);
    } else if (value.typeId() == QMetaType::Bool) {
        error = worksheet_write_boolean(sheet, row, column, value.toBool() ? 1 : 0, nullptr);
    } else {
        error = worksheet_write_string(sheet, row, column, value.toString().toUtf8().constData(),
                                       nullptr);
    }
    return error == LXW_NO_ERROR ? QString() : lxw_text(error);
}

// The mode a newly created file gets, so the saved workbook is not private to its writer the
// way a temporary file is.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void save_xlsx(const QString& sheet_title, const QList<QList<QVariant>>& rows,
               const QString& path) {
    const QFileInfo target(path);
    if (target.isDir()) {
        throw WorkbookError(cannot_save(path, QStringLiteral("این مسیر یک پوشه است")));
    }
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        throw WorkbookError(cannot_save(
            path, QStringLiteral("پوشه %1 وجود ندارد")
                      .arg(store::left_to_right(QDir::toNativeSeparators(folder.filePath())))));
    }

    QTemporaryFile temporary(folder.absoluteFilePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        throw WorkbookError(cannot_save(path, isolated_message(temporary.errorString())));
    }
    const QString temporary_path = temporary.fileName();
    temporary.close();

    WorkbookCloser closer{workbook_new(QFile::encodeName(temporary_path).constData())};
    if (!closer.workbook) {
        throw WorkbookError(cannot_save(path, lxw_text(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    }
    const QString title_problem = sheet_title_problem(closer.workbook, sheet_title);
    if (!title_problem.isEmpty()) throw WorkbookError(title_problem);
    lxw_worksheet* sheet =
        workbook_add_worksheet(closer.workbook, sheet_title.toUtf8().constData());
    if (!sheet) {
        throw WorkbookError(QStringLiteral("برگه %1 افزوده نشد").arg(quoted(sheet_title)));
    }

    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QVariant>& values = rows[r];
        for (qsizetype c = 0; c < values.size(); ++c) {
            const QString problem =
                write_cell(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), values[c]);
            if (!problem.isEmpty()) {
                throw WorkbookError(QStringLiteral("ردیف %1، ستون %2 نوشته نشد: %3")
                                        .arg(r + 1)
                                        .arg(c + 1)
                                        .arg(problem));
            }
        }
    }

    const lxw_error closed = closer.close();
    if (closed != LXW_NO_ERROR) {
        throw WorkbookError(cannot_save(path, lxw_text(closed)));
    }

    const std::filesystem::path from = QFileInfo(temporary_path).filesystemFilePath();
    ::chmod(from.c_str(), new_file_mode());
    std::error_code error;
    std::filesystem::rename(from, target.filesystemAbsoluteFilePath(), error);
    if (error) {
        throw WorkbookError(
            cannot_save(path, isolated_message(QString::fromLocal8Bit(error.message()))));
    }
    // The file now lives at the path; the temporary name is gone with the rename.
    temporary.setAutoRemove(false);
}

}  // namespace workbook
