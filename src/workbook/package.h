// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the parts of an XLSX package: the workbook, its sheets, the active one, the shared
// strings and the styles, whatever the writer (absolute or relative part names).
#pragma once

#include "workbook/zip_archive.h"

#include <QList>
#include <QString>

namespace workbook {

struct SheetEntry {
    QString title;
    QString part;  // empty when the workbook names no part for it
    bool is_worksheet = true;
};

struct Package {
    QString workbook_part;
    QList<SheetEntry> sheets;
    // From the workbook's first view; -1 when it names none.
    int active_tab = -1;
    QString shared_strings_part;  // empty when there is none
    QString styles_part;
};

// Reads the package's relationships and its workbook part.
Package read_package(ZipArchive& archive);

// The sheet the workbook opens on: activeTab of its first view, else the first sheet whose view
// is selected (tabSelected), else the first sheet.
int active_sheet(ZipArchive& archive, const Package& package);

// The part a relationship target names: absolute ("/xl/worksheets/sheet1.xml") or relative to
// the folder of the part that holds the relationship ("worksheets/sheet1.xml", "../x.xml").
QString resolve_target(const QString& source_part, const QString& target);

}  // namespace workbook
