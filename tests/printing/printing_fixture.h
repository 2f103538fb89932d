// SPDX-License-Identifier: GPL-3.0-or-later
// What the printing tests share: a stored invoice to print, a context around other printers,
// and running the PDF tools.
#pragma once

#include "support/test_environment.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace printing_fixture {

struct StoredLine {
    QString product_name;
    qint64 quantity;
    double unit_price;
};

// Stores an invoice created by admin on 2025-10-27 11:02:10 UTC for "مشتری عمومی" with no
// phone, one product per line, the total being the lines' sum; returns its id.
qint64 store_invoice(test_support::TestEnvironment& env, const QString& invoice_number,
                     const QList<StoredLine>& lines);

// The environment's context with other printers behind it.
ui::Context context_with(test_support::TestEnvironment& env, printing::Printers& printers);

struct ToolRun {
    bool started = false;
    int exit_code = -1;
    QString output;
};

// Runs a command-line tool to its end (at most `timeout_ms`) and keeps its standard output.
ToolRun run_tool(const QString& program, const QStringList& arguments, int timeout_ms = 30000);

// The first page of a PDF as NAME.png in the screenshot folder, at 50 dots per inch, and its
// top-left corner (width by height pixels at `corner_dpi`) as NAME_corner.png. Returns the
// path without ".png", or nothing when pdftoppm is missing.
QString render_pdf(const QString& pdf, const QString& name, int corner_dpi, int width, int height);

}  // namespace printing_fixture
