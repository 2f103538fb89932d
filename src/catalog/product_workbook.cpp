// SPDX-License-Identifier: GPL-3.0-or-later
// Product workbooks: the import's reading and inserting, and the export's rows.
#include "catalog/product_workbook.h"

#include "store/date_text.h"
#include "store/dialect.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "store/persian_text.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"
#include "workbook/sheet_stream.h"

#include <cmath>
#include <new>

namespace catalog {
namespace {

using workbook::Cell;

bool is_missing(const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Empty:
            return true;
        case Cell::Kind::Text:
            return cell.text.isEmpty();
        default:
            return false;
    }
}

// A name that is the number zero, or a text that shows nothing (blanks and invisible marks
// only), is missing; a price of the number zero is a price, as the export writes it for a free
// product.
bool is_missing_name(const Cell& cell) {
    return is_missing(cell) || (cell.kind == Cell::Kind::Number && cell.number == 0) ||
           (cell.kind == Cell::Kind::Text && store::is_invisible(cell.text));
}

// A number used as a name reads as the workbook shows it: 12, not 12.0.
QString number_as_name(double number) {
    if (std::trunc(number) == number && std::fabs(number) < 1e15) {
        return QString::number(static_cast<qint64>(number));
    }
    return store::plain_decimal(number);
}

QString row_text(int sheet_row) { return QString::number(sheet_row); }

QString read_name(const Cell& cell, int sheet_row) {
    switch (cell.kind) {
        case Cell::Kind::Text:
            return cell.text;
        case Cell::Kind::Number:
            return number_as_name(cell.number);
        default:
            throw ImportError(
                QStringLiteral("نام محصول در ردیف %1 متن یا عدد نیست").arg(row_text(sheet_row)));
    }
}

double read_price(const Cell& cell, int sheet_row) {
    switch (cell.kind) {
        case Cell::Kind::Number:
            return cell.number;
        case Cell::Kind::Text: {
            if (const auto price = Catalog::parse_price(cell.text)) return *price;
            throw ImportError(QStringLiteral("قیمت «%1» در ردیف %2 عددی نیست")
                                  .arg(cell.text, row_text(sheet_row)));
        }
        case Cell::Kind::DateTime:
            throw ImportError(QStringLiteral("قیمت در ردیف %1 تاریخ یا زمان است، نه عدد")
                                  .arg(row_text(sheet_row)));
        default:
            throw ImportError(QStringLiteral("قیمت در ردیف %1 عددی نیست").arg(row_text(sheet_row)));
    }
}

// Long loops tell their progress this often, so that the telling costs nothing.
constexpr int kStepEvery = 200;

// Marks inside the import's transaction, so that a failed insert costs only its own row.
// On the file one mark serves the whole import: most failed inserts undo only themselves there,
// but some (a full disk, a trigger's RAISE(ROLLBACK)) end the whole transaction and with it
// this mark; releasing and taking it again then fails, and the import must stop, since every
// later insert would be written on its own.
constexpr auto kTakeMark = "SAVEPOINT product_import";
constexpr auto kReleaseMark = "RELEASE product_import";
// On a server any failed statement aborts the whole transaction until it is rolled back to a
// mark taken before it. A mark for every row would cost more than the inserts, so a mark is
// taken every so many rows; after a failure the rows inserted since the mark are undone with
// it and written again, and only the failed row is left out.
const QString kTakeRunMark = QStringLiteral("SAVEPOINT product_run");
const QString kReleaseRunMark = QStringLiteral("RELEASE SAVEPOINT product_run");
const QString kBackToRunMark = QStringLiteral("ROLLBACK TO SAVEPOINT product_run");
constexpr qsizetype kRunRows = 500;

class RowRecovery {
  public:
    RowRecovery(const QSqlDatabase& db, ProductInserter& inserter, QVariant created_by)
        : m_db(db),
          m_inserter(inserter),
          m_created_by(std::move(created_by)),
          m_on_server(store::Dialect::of(db).engine() == store::Engine::Postgres) {
        if (m_on_server)
            store::run_unprepared(m_db, kTakeRunMark);
        else
            take_file_mark();
    }

    void inserted(const ImportedProduct& product) {
        if (!m_on_server) return;
        m_since_mark.append(product);
        if (m_since_mark.size() >= kRunRows) start_run();
    }

    // Undoes the insert that failed; false when the transaction did not survive it.
    bool undo_failed_row() {
        try {
            if (m_on_server) {
                store::run_unprepared(m_db, kBackToRunMark);
                for (const ImportedProduct& product : std::as_const(m_since_mark))
                    m_inserter.insert(product.name, product.price, m_created_by);
                start_run();
            } else {
                store::run_query(m_db, QString::fromUtf8(kReleaseMark));
                take_file_mark();
            }
            return true;
        } catch (const store::SqlError&) {
            return false;
        }
    }

  private:
    void take_file_mark() { store::run_query(m_db, QString::fromUtf8(kTakeMark)); }

    void start_run() {
        store::run_unprepared(m_db, kReleaseRunMark);
        store::run_unprepared(m_db, kTakeRunMark);
        m_since_mark.clear();
    }

    QSqlDatabase m_db;
    ProductInserter& m_inserter;
    QVariant m_created_by;
    bool m_on_server;
    QList<ImportedProduct> m_since_mark;
};

bool report(Progress& progress, int done, int total) {
    if (done % kStepEvery != 0 && done != total) return true;
    return progress.step(done);
}

// The reading's progress counts the data rows the sheet states it has; a sheet that states
// none is measured in thousandths of its XML read.
class ReadMeter {
  public:
    explicit ReadMeter(const workbook::SheetStream& sheet)
        : m_sheet(sheet), m_rows(std::max(0, sheet.stated_row_count() - 1)) {}

    int total() const { return m_rows > 0 ? m_rows : kThousandths; }
    int done(int data_row) const {
        if (m_rows > 0) return std::min(data_row, m_rows);
        const qint64 all = std::max<qint64>(m_sheet.bytes_total(), 1);
        return int(std::min<qint64>(m_sheet.bytes_read() * kThousandths / all, kThousandths));
    }

  private:
    static constexpr int kThousandths = 1000;
    const workbook::SheetStream& m_sheet;
    int m_rows;
};

}  // namespace

QString import_question_text(qsizetype count) {
    return QStringLiteral(
               "تعداد %1 محصول از فایل اکسل خوانده شد.\n"
               "آیا می‌خواهید این محصولات را اضافه کنید؟")
        .arg(count);
}

QString import_result_text(const ImportOutcome& outcome) {
    QString text = QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n");
    text += QStringLiteral("✅ %1 محصول جدید اضافه شد\n").arg(outcome.added);
    if (outcome.skipped > 0) {
        text += QStringLiteral("⏭️ %1 محصول رد شد (تکراری یا خطا)")
                    .arg(outcome.skipped);
    }
    return text;
}

ReadOutcome ProductWorkbook::read(const QString& path, Progress& progress) const {
    try {
        return read_sheet(path, progress);
    } catch (const std::bad_alloc&) {
        // Said as a failure, never taken for a sheet without products.
        throw workbook::WorkbookError(
            QStringLiteral("حافظه برای خواندن همه فایل اکسل کافی نیست؛ هیچ محصولی وارد نشد"));
    }
}

ReadOutcome ProductWorkbook::read_sheet(const QString& path, Progress& progress) const {
    workbook::SheetStream sheet(path);
    const ReadMeter meter(sheet);
    ReadOutcome outcome;
    progress.start(meter.total());
    // A failed read closes the progress as a finished one does.
    const struct Finish {
        Progress& progress;
        ~Finish() { progress.finish(); }
    } finish{progress};
    workbook::SheetRow row;
    int data_row = 0;
    int rows_read = 0;
    for (;;) {
        const workbook::SheetStream::Read read = sheet.read(row);
        if (read == workbook::SheetStream::Read::End) break;
        bool step = read == workbook::SheetStream::Read::More;
        if (read == workbook::SheetStream::Read::Row && row.index > 0) {
            data_row = row.index;
            const workbook::Row& cells = row.cells;
            if (cells.size() >= 2 && !is_missing_name(cells[0]) && !is_missing(cells[1])) {
                const int sheet_row = row.index + 1;
                const double price = read_price(cells[1], sheet_row);
                outcome.products.append(ImportedProduct{read_name(cells[0], sheet_row), price});
            }
            step = ++rows_read % kStepEvery == 0;
        }
        if (step && !progress.step(meter.done(data_row))) {
            outcome.products.clear();
            outcome.cancelled = true;
            break;
        }
    }
    if (!outcome.cancelled) progress.step(meter.total());
    return outcome;
}

ImportOutcome ProductWorkbook::import(const QList<ImportedProduct>& products,
                                      const QVariant& created_by, Progress& progress) {
    const int total = static_cast<int>(products.size());
    store::Transaction transaction(m_db);
    // The products belong to an account that exists now: a session whose account was deleted
    // on another copy of the program imports nothing.
    if (!store::stored_user(m_db, store::CurrentUser{created_by.toLongLong(), {}, 0})) {
        throw ImportError(store::kNoAccess);
    }
    // One look at the catalogue's names instead of one query per row keeps a large import
    // from slowing down with every product it adds.
    QSet<QString> known = m_catalog.names();
    ProductInserter inserter(m_db);
    RowRecovery recovery(m_db, inserter, created_by);
    ImportOutcome outcome;
    progress.start(total);
    for (int i = 0; i < total; ++i) {
        const ImportedProduct& product = products[i];
        if (known.contains(product.name)) {
            ++outcome.skipped;
        } else {
            bool added = false;
            try {
                inserter.insert(product.name, product.price, created_by);
                added = true;
            } catch (const std::exception& failure) {
                m_diagnostics << "خطا در افزودن محصول " << product.name.toStdString() << ": "
                              << failure.what() << std::endl;
                if (!recovery.undo_failed_row()) throw;
                ++outcome.skipped;
            }
            if (added) {
                recovery.inserted(product);
                known.insert(product.name);
                ++outcome.added;
            }
        }
        if (!report(progress, i + 1, total)) {
            progress.finish();
            return ImportOutcome{0, 0, true};  // the transaction rolls back as it goes
        }
    }
    progress.finish();
    transaction.commit();
    return outcome;
}

std::optional<workbook::WorkbookWriter> ProductWorkbook::build_export() const {
    const QList<ProductRow> rows = m_catalog.list();
    if (rows.isEmpty()) return std::nullopt;
    workbook::WorkbookWriter writer(kProductsSheetTitle);
    writer.append_row({QStringLiteral("نام محصول"), QStringLiteral("قیمت (تومان)"),
                       QStringLiteral("ایجاد کننده"), QStringLiteral("تاریخ ایجاد")});
    for (const ProductRow& row : rows) {
        const QVariant creator = row.creator.isEmpty() ? QVariant() : QVariant(row.creator);
        writer.append_row({row.name, row.price, creator, store::to_local_jalali(row.created_date)});
    }
    return writer;
}

QString ProductWorkbook::suggested_file_name(const store::LocalDateTime& now) {
    return QStringLiteral("محصولات_") + store::file_stamp(now);
}

}  // namespace catalog
