// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the catalogue in and out of XLSX workbooks: reading a product workbook, adding its
// new products, and building the export.
#pragma once

#include "catalog/catalog.h"
#include "catalog/progress.h"
#include "store/clock.h"
#include "workbook/workbook_writer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace catalog {

inline const QString kProductsSheetTitle = QStringLiteral("محصولات");

// A product as a workbook row gives it.
struct ImportedProduct {
    QString name;
    double price = 0;
    friend bool operator==(const ImportedProduct&, const ImportedProduct&) = default;
};

// A row whose cells cannot be taken as a product; the whole import stops.
class ImportError : public std::runtime_error {
  public:
    explicit ImportError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

  private:
    QString m_text;
};

struct ReadOutcome {
    QList<ImportedProduct> products;
    bool cancelled = false;
};

struct ImportOutcome {
    int added = 0;
    int skipped = 0;
    bool cancelled = false;  // nothing was written then
};

// "تعداد {n} محصول از فایل اکسل خوانده شد.\n..." asked before anything is written.
QString import_question_text(qsizetype count);
// The summary shown after an import.
QString import_result_text(const ImportOutcome& outcome);

class ProductWorkbook {
  public:
    // Products that cannot be inserted are told on `diagnostics`.
    ProductWorkbook(QSqlDatabase db, std::ostream& diagnostics)
        : m_db(db), m_catalog(db), m_diagnostics(diagnostics) {}

    // The products of the active sheet, read in one pass with `progress` told as it goes: the
    // first row is the header; rows without a name (empty, a text that shows nothing, or the number
    // zero) or without a price (empty or empty text; the number zero is a price) are passed over.
    // Throws WorkbookError when the file is no readable XLSX workbook or memory runs out, and
    // ImportError when a price is a date or not a number.
    ReadOutcome read(const QString& path, Progress& progress) const;

    // Inserts, in one transaction, every product whose name is not in the catalogue yet
    // (earlier rows of the same list count); the others are skipped. Stopping through
    // `progress` rolls everything back. Throws ImportError (store::kNoAccess) when `created_by`
    // is no stored account, SqlError when the transaction cannot begin or commit, or when a
    // failed insert ended it; nothing stays written then.
    ImportOutcome import(const QList<ImportedProduct>& products, const QVariant& created_by,
                         Progress& progress);

    // The whole catalogue as a workbook, or nothing when the catalogue is empty.
    std::optional<workbook::WorkbookWriter> build_export() const;

    // "محصولات_" followed by the moment as yyyyMMdd_HHmmss.
    static QString suggested_file_name(const store::LocalDateTime& now);

  private:
    ReadOutcome read_sheet(const QString& path, Progress& progress) const;

    QSqlDatabase m_db;
    Catalog m_catalog;
    std::ostream& m_diagnostics;
};

}  // namespace catalog
