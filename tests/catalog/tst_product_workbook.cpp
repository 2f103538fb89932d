// SPDX-License-Identifier: GPL-3.0-or-later
// Product workbooks through the product screen: importing by the row rules, exporting, and
// reading an exported file back, also with a second reader.
#include "catalog/product_workbook.h"
#include "catalog_fixture.h"
#include "fixture_workbooks.h"
#include "store/database.h"
#include "store/sql.h"
#include "support/refusing_trigger.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"
#include "workbook/workbook_writer.h"

#include <xlsxwriter.h>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

using catalog_test::click;
using catalog_test::Kind;
using catalog_test::PageFixture;

namespace {

// Drives the product screen's import and export through scripted dialogs, then checks the dialogs'
// texts, the products table and the diagnostics stream. An import test writes a file under the
// environment's temporary path and gives it to import_file, which queues the answers and clicks
// the button; the page must be open by then. Tests that need their own Progress or the ReadOutcome
// call ProductWorkbook::read without the screen. Exported files are checked by unzipping their XML
// or by importing them again.
const QString kImportButton = QStringLiteral("📥 وارد کردن از Excel");
const QString kExportButton = QStringLiteral("📤 خروجی به Excel");
// The fixed beginning of an import's error dialog. The reason follows it inside ui::isolate_auto,
// so an exact comparison has to wrap the expected reason in the same way.
const QString kReadError = QStringLiteral("خطا در خواندن فایل اکسل: ");
const QString kResultTitle = QStringLiteral("نتیجه وارد کردن");
// An invalid QVariant stands for a cell without a value. It differs from QString(), which is a
// text of no length; the row rules are tested with both.
const QVariant kEmpty;

// Writes the rows exactly as given, so the caller supplies the header: the import takes the first
// row for one whatever it holds.
QString write_workbook(PageFixture& f, const QString& file, const QList<QVariantList>& rows) {
    workbook::WorkbookWriter writer(QStringLiteral("Sheet1"));
    for (const QVariantList& row : rows) writer.append_row(row);
    const QString path = f.env.temp_path(file);
    writer.save(path);
    return path;
}

// A file of these bytes that only pretends to be a workbook.
QString write_bytes(PageFixture& f, const QString& file, const QByteArray& bytes) {
    const QString path = f.env.temp_path(file);
    QFile out(path);
    // A failed or short write ends the whole run through qFatal, since a test on a missing or
    // half-written file would prove nothing.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Takes the list by value, so the caller's rows stay as they are. The header becomes row 1, which
// puts the first product in row 2 and the second in row 3 of any message.
QList<QVariantList> with_header(QList<QVariantList> rows) {
    rows.prepend({QStringLiteral("نام محصول"), QStringLiteral("قیمت (تومان)")});
    return rows;
}

// The products as (name, price, created_by) rows in id order.
QList<QVariantList> stored(PageFixture& f) {
    QList<QVariantList> rows;
    QSqlQuery query =
        f.env.sql(QStringLiteral("SELECT name, price, created_by FROM products ORDER BY id"));
    while (query.next()) rows.append({query.value(0), query.value(1), query.value(2)});
    return rows;
}

// Both answers are queued before the click, because the click runs the import through to its last
// dialog. An import that fails before the question does not get as far as using `confirm`.
void import_file(PageFixture& f, const QString& path, bool confirm) {
    f.env.dialogs.queue_path(path);
    f.env.dialogs.queue_answer(confirm);
    click(f.page, kImportButton);
}

// Row fails one insert and lets the import go on; Transaction fails everything that the import has
// written so far.
enum class Refused { Row, Transaction };

// Imports A, Bad and C after a trigger that fails the insert of Bad, or the transaction that
// holds it, with `message`.
void import_with_a_refused_row(PageFixture& f, Refused refused, const QString& message) {
    // Only the product named Bad meets the condition, so A before it and C after it show what
    // becomes of their neighbours.
    const QString condition = QStringLiteral("NEW.name = 'Bad'");
    if (refused == Refused::Row)
        test_support::refuse_rows(f.env.db, QStringLiteral("refuse_bad"),
                                  QStringLiteral("products"), QStringLiteral("INSERT"), message,
                                  condition);
    else
        test_support::refuse_transaction(f.env.db, QStringLiteral("refuse_bad"),
                                         QStringLiteral("products"), message, condition);
    // The page is opened here, so the calling test only builds the fixture.
    f.open_page();
    const QString path = write_workbook(f, QStringLiteral("mixed.xlsx"),
                                        {{QStringLiteral("name"), QStringLiteral("price")},
                                         {QStringLiteral("A"), 1.0},
                                         {QStringLiteral("Bad"), 2.0},
                                         {QStringLiteral("C"), 3.0}});
    import_file(f, path, true);
}

// A progress that records what it is told.
struct RecordingProgress final : catalog::Progress {
    // Stays at -1 until start is called, which tells a call that never came from a total of zero.
    int started = -1;
    QList<int> steps;
    bool finished = false;
    void start(int total) override { started = total; }
    // True asks the reader to go on. Returning false is how StopAtOnce, further down, stops a
    // reading.
    bool step(int done) override {
        steps << done;
        return true;
    }
    void finish() override { finished = true; }
};

// A workbook of `rows` products below a header, with shared strings, stating its size or not.
QString write_shared_strings_workbook(PageFixture& f, int rows, bool stated) {
    // The workbook is put together from raw XML parts, because the tests must decide whether the
    // sheet states its size.
    fixtures::PackageShape shape;
    fixtures::SheetPart sheet;
    sheet.title = QStringLiteral("Sheet1");
    // The header counts as a row here: 5000 products give "A1:B5001".
    if (stated) sheet.dimension = "A1:B" + QByteArray::number(rows + 1);
    // String 0 is the header's text, so the string of product i has the index i. A cell of type
    // "s" with the value 7 therefore reads as "product 7".
    shape.shared_strings = {"<t>name</t>"};
    for (int i = 1; i <= rows; ++i) {
        shape.shared_strings.append("<t>product " + QByteArray::number(i) + "</t>");
        // Neither the row nor its cells carry a reference, so the reader has to find their
        // positions by counting. The same number i serves as string index in the first cell and as
        // price in the second.
        sheet.rows += "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c><v>" +
                      QByteArray::number(i) + "</v></c></row>";
    }
    // Put in front after the loop, so it is the sheet's first row. Both of its cells point to
    // string 0.
    sheet.rows.prepend("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>");
    shape.sheets = {sheet};
    const QString path = f.env.temp_path(QStringLiteral("shared.xlsx"));
    fixtures::write_zip(path, fixtures::package_parts(shape));
    return path;
}

// Needs the unzip program on the search path; -p prints the member to standard output. If it
// cannot start or takes over ten seconds the result is empty, and the caller's checks then fail
// for want of the expected text.
QString unzip(const QString& archive, const QString& member) {
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!process.waitForFinished(10000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class TestProductWorkbook : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { ui::setup_styles(); }
    // Qt Test runs this slot after each test function, and after each data row of one, so widgets
    // waiting for deletion do not reach into the next.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void import_follows_the_row_rules() {
        PageFixture f;
        f.env.add_user(QStringLiteral("cook"), QStringLiteral("pw"));
        // This product belongs to the administrator while cook does the importing, so the
        // created_by column tells old rows from new ones.
        f.env.add_product(QStringLiteral("Existing"), 500.0, f.env.admin_id());
        f.env.log_in(QStringLiteral("cook"));
        const qint64 cook = f.env.session.current_user->id;
        f.open_page();
        // Of these fifteen rows, six have no usable name or price and are dropped while reading:
        // the empty name, the missing price, the empty price, the numeric name 0 and the two names
        // of invisible marks. The other nine go to the question.
        const QString path =
            write_workbook(f, QStringLiteral("products.xlsx"),
                           with_header({
                               {QStringLiteral("Tea"), 25000.0},
                               {QString(), 100.0},                          // no name
                               {QStringLiteral("No price"), kEmpty},        // no price
                               {QStringLiteral("Empty price"), QString()},  // empty text price
                               {QStringLiteral("Zero"), 0.0},  // a number price of zero: free
                               {0.0, 100.0},                   // a number name of zero
                               {QStringLiteral("\u200B\u200C"), 100.0},  // invisible marks only
                               {QStringLiteral(" \uFEFF\u200F\u00A0"), 100.0},
                               {QStringLiteral("Free"), QStringLiteral("0")},
                               {QStringLiteral("Typed "), QStringLiteral(" ۱۲۰۰۰ ")},
                               {12.0, 5000.0},
                               {QStringLiteral("Tea"), 3000.0},      // again in the same file
                               {QStringLiteral("Existing"), 999.0},  // already in the catalogue
                               {QStringLiteral("existing"), 1.5},
                               {QStringLiteral("Tea"), 1.0, QStringLiteral("ignored column")},
                           }));
        import_file(f, path, true);

        const auto& shown = f.env.dialogs.shown();
        // Exactly three dialogs, in this order: the file choice, the question and the result.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].kind, Kind::OpenFile);
        QCOMPARE(shown[0].title, QStringLiteral("انتخاب فایل اکسل"));
        QCOMPARE(shown[0].filters.size(), 2);
        QCOMPARE(shown[0].filters[0].name, QStringLiteral("Excel files"));
        QCOMPARE(shown[0].filters[0].patterns, QStringLiteral("*.xlsx *.xls"));
        QCOMPARE(shown[0].filters[1].name, QStringLiteral("All files"));
        QCOMPARE(shown[0].filters[1].patterns, QStringLiteral("*.*"));
        QCOMPARE(shown[1].kind, Kind::Question);
        QCOMPARE(shown[1].title, QStringLiteral("تأیید وارد کردن"));
        QCOMPARE(
            shown[1].text,
            QStringLiteral(
                "تعداد 9 محصول از فایل اکسل خوانده شد.\n"
                "آیا می‌خواهید این محصولات را اضافه کنید؟"));
        QCOMPARE(shown[2].kind, Kind::Information);
        QCOMPARE(shown[2].title, kResultTitle);
        // Of the nine products read, the second and third Tea and the 999.0 Existing are skipped
        // as duplicates, which leaves six. "existing" counts as new, since names are compared with
        // regard to case.
        QCOMPARE(shown[2].text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n"
                                "✅ 6 محصول جدید اضافه شد\n"
                                "⏭️ 3 محصول رد شد (تکراری یا خطا)"));

        // The first Tea wins with 25000. "Typed " keeps its trailing blank while its price in
        // Persian digits becomes 12000, and the numeric name 12.0 is stored as the text "12".
        const QList<QVariantList> expected = {
            {QStringLiteral("Existing"), 500.0, f.env.admin_id()},
            {QStringLiteral("Tea"), 25000.0, cook},
            {QStringLiteral("Zero"), 0.0, cook},
            {QStringLiteral("Free"), 0.0, cook},
            {QStringLiteral("Typed "), 12000.0, cook},
            {QStringLiteral("12"), 5000.0, cook},
            {QStringLiteral("existing"), 1.5, cook},
        };
        QCOMPARE(stored(f), expected);
        QCOMPARE(f.rows().size(), 7);  // the table was refilled
        // Duplicates are counted in the result but leave no diagnostic line. A failed insert does
        // leave one, as a later test shows.
        QCOMPARE(f.diagnostics.str(), std::string());
    }

    // Another copy of the program on the same file deleted the importing account after its
    // login: the import adds nothing, rather than products owned by nobody.
    void an_account_deleted_elsewhere_imports_nothing() {
        PageFixture f;
        const qint64 cook = f.env.add_user(QStringLiteral("cook"), QStringLiteral("pw"));
        f.env.log_in(QStringLiteral("cook"));
        f.open_page();
        const QString path = write_workbook(f, QStringLiteral("products.xlsx"),
                                            with_header({{QStringLiteral("Tea"), 25000.0}}));
        {
            // The account goes after the login and after the page has opened, so the import runs
            // with a session that no longer matches the database. The block drops the connection
            // handle before the connection is removed.
            const QSqlDatabase other = f.env.open_another_connection(QStringLiteral("other copy"));
            store::run_query(other, QStringLiteral("DELETE FROM users WHERE id = ?"), {cook});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other copy"));
        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        // The file itself is fine, yet the refusal comes under the same heading as a reading
        // error.
        QCOMPARE(f.env.dialogs.last().text,
                 kReadError + ui::isolate_auto(QStringLiteral("شما دسترسی به این بخش را ندارید")));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void the_result_without_skipped_products_ends_with_the_line_break() {
        PageFixture f;
        f.open_page();
        import_file(f,
                    write_workbook(f, QStringLiteral("new.xlsx"),
                                   with_header({{QStringLiteral("A"), 1.0}})),
                    true);
        // Without skipped products the third line is left out, but the line break before it stays.
        // The text is compared whole, so trimming it would fail here.
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n✅ 1 محصول جدید اضافه شد\n"));
    }

    void no_at_the_question_writes_nothing() {
        PageFixture f;
        f.open_page();
        import_file(f,
                    write_workbook(f, QStringLiteral("new.xlsx"),
                                   with_header({{QStringLiteral("A"), 1.0}})),
                    false);
        // The question is still the last dialog: after a No there is no result and no error.
        QCOMPARE(f.env.dialogs.last().kind, Kind::Question);
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void cancelling_the_file_dialog_shows_nothing_else() {
        PageFixture f;
        f.open_page();
        // No path has been queued, which the scripted file dialog takes as cancelling.
        click(f.page, kImportButton);
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::OpenFile);
    }

    void a_bad_price_fails_the_whole_import_before_the_question_data() {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("reason");
        // The header is row 1 and the valid product A is row 2, so the bad price of B is told as
        // row 3.
        QTest::newRow("group separator") << QVariant(QStringLiteral("25,000"))
                                         << QStringLiteral("قیمت «25,000» در ردیف 3 عددی نیست");
        QTest::newRow("word") << QVariant(QStringLiteral("nan"))
                              << QStringLiteral("قیمت «nan» در ردیف 3 عددی نیست");
        // A single blank is a text that is not a number, so it fails the import. An empty text
        // only drops its row, as the row rules test shows.
        QTest::newRow("blank text")
            << QVariant(QStringLiteral(" ")) << QStringLiteral("قیمت « » در ردیف 3 عددی نیست");
    }
    void a_bad_price_fails_the_whole_import_before_the_question() {
        QFETCH(QVariant, price);
        QFETCH(QString, reason);
        PageFixture f;
        f.open_page();
        const QString path =
            write_workbook(f, QStringLiteral("bad.xlsx"),
                           with_header({{QStringLiteral("A"), 1.0}, {QStringLiteral("B"), price}}));
        import_file(f, path, true);
        // The question was never asked, so not even the valid product A before the bad row can be
        // stored.
        QCOMPARE(f.env.dialogs.texts(Kind::Question), QStringList());
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("خطا"));
        QCOMPARE(f.env.dialogs.last().text, kReadError + ui::isolate_auto(reason));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void a_date_cell_fails_the_whole_import() {
        PageFixture f;
        f.open_page();
        const QString path = f.env.temp_path(QStringLiteral("dates.xlsx"));
        // Built with libxlsxwriter directly, because the test needs a cell with a date format of
        // its own.
        lxw_workbook* book = workbook_new(path.toUtf8().constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* date_format = workbook_add_format(book);
        // A date in a workbook is an ordinary number; only the cell's number format marks it as
        // one. The reader therefore has to look at the format to refuse this price.
        format_set_num_format(date_format, "yyyy-mm-dd");
        worksheet_write_string(sheet, 0, 0, "name", nullptr);
        worksheet_write_string(sheet, 0, 1, "price", nullptr);
        worksheet_write_string(sheet, 1, 0, "A", nullptr);
        worksheet_write_number(sheet, 1, 1, 100, nullptr);
        worksheet_write_string(sheet, 2, 0, "B", nullptr);
        lxw_datetime when = {2025, 10, 23, 0, 0, 0};
        // Rows and columns count from zero here, so row index 2 is the row 3 of the expected
        // message.
        worksheet_write_datetime(sheet, 2, 1, &when, date_format);
        // Closing writes the file and frees the workbook with its sheet and format, so none of the
        // three pointers may be used afterwards.
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.texts(Kind::Question), QStringList());
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text,
                 kReadError +
                     ui::isolate_auto(QStringLiteral("قیمت در ردیف 3 تاریخ یا زمان است، نه عدد")));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void unreadable_files_and_empty_sheets() {
        PageFixture f;
        f.open_page();
        // Plain comma-separated text under an .xlsx name, so the refusal must come from the
        // content and not from the ending.
        const QString text_file =
            write_bytes(f, QStringLiteral("not_a_workbook.xlsx"), "name,price\nTea,100\n");
        import_file(f, text_file, true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        // The reader's own refusal in Persian, the path kept in its order inside it.
        QCOMPARE(
            f.env.dialogs.last().text,
            kReadError + ui::isolate_auto(QStringLiteral("این فایل، فایل اکسل نیست (فایل "
                                                         "فشرده‌ای که "
                                                         "اکسل می‌سازد نیست): ") +
                                          ui::left_to_right(text_file)));

        // The first row is always the header; a sheet that uses only column A has no products.
        for (const auto& rows :
             {QList<QVariantList>{{QStringLiteral("Tea"), 100.0}},
              QList<QVariantList>{{QStringLiteral("header")}, {QStringLiteral("Tea")}}}) {
            // The record is emptied for each sheet, so that the size of 2 below counts only this
            // import's file dialog and its warning.
            f.env.dialogs.clear();
            import_file(f, write_workbook(f, QStringLiteral("empty.xlsx"), rows), true);
            QCOMPARE(f.env.dialogs.shown().size(), 2);
            QCOMPARE(f.env.dialogs.last().kind, Kind::Warning);
            QCOMPARE(f.env.dialogs.last().title, QStringLiteral("هشدار"));
            QCOMPARE(
                f.env.dialogs.last().text,
                QStringLiteral("هیچ داده‌ای در فایل اکسل پیدا نشد"));
        }
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void a_product_that_cannot_be_inserted_is_skipped_with_a_diagnostic_line() {
        PageFixture f;
        import_with_a_refused_row(f, Refused::Row, QStringLiteral("refused by the test"));
        // The insert of Bad fails between the other two, and both A and C are still stored.
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n"
                                "✅ 2 محصول جدید اضافه شد\n"
                                "⏭️ 1 محصول رد شد (تکراری یا خطا)"));
        // The dialog only counts the failure; the product's name and the database's own message go
        // to the diagnostics stream.
        QCOMPARE(QString::fromStdString(f.diagnostics.str()),
                 QStringLiteral("خطا در افزودن محصول Bad: refused by the test\n"));
        // The two engines spell this query differently: group_concat for SQLite and string_agg for
        // the server, where the ORDER BY inside fixes the order of the names.
        QCOMPARE(f.env.value(f.env.engine_says(
                     QStringLiteral("SELECT group_concat(name) FROM products"),
                     QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM products"))),
                 QVariant(QStringLiteral("A,C")));
    }

    // Refused rows near the start, side by side in the middle and at the very end of a long
    // import are the only ones left out, each told once; every other row is stored once.
    void refused_rows_anywhere_in_a_long_import_are_the_only_ones_left_out() {
        PageFixture f;
        // The trigger refuses by prefix, so it hits the four names that begin with "Bad" and none
        // that begin with "P ".
        test_support::refuse_rows(f.env.db, QStringLiteral("refuse_bad"),
                                  QStringLiteral("products"), QStringLiteral("INSERT"),
                                  QStringLiteral("refused by the test"),
                                  QStringLiteral("NEW.name LIKE 'Bad%'"));
        f.open_page();
        constexpr int kRows = 1500;
        const QList<int> refused{3, 520, 521, kRows - 1};
        QList<QVariantList> rows;
        double kept_sum = 0;
        QString told;
        for (int i = 0; i < kRows; ++i) {
            const QString name =
                (refused.contains(i) ? QStringLiteral("Bad %1") : QStringLiteral("P %1")).arg(i);
            rows.append({name, 1.0 + i});
            // The expected diagnostics grow in the order of the rows, so the later comparison also
            // checks that the failures are told in file order.
            if (refused.contains(i))
                told += QStringLiteral("خطا در افزودن محصول %1: refused by the test\n").arg(name);
            else
                kept_sum += 1.0 + i;
        }
        import_file(f, write_workbook(f, QStringLiteral("long.xlsx"), with_header(rows)), true);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n"
                                "✅ %1 محصول جدید اضافه شد\n"
                                "⏭️ 4 محصول رد شد (تکراری یا خطا)")
                     .arg(kRows - 4));
        QCOMPARE(QString::fromStdString(f.diagnostics.str()), told);
        QCOMPARE(f.env.count(QStringLiteral("products")), kRows - 4);
        // The plain count above would not notice one product stored twice and another lost. The
        // count of distinct names does.
        QCOMPARE(f.env.value(QStringLiteral("SELECT count(DISTINCT name) FROM products")).toInt(),
                 kRows - 4);
        // The prices 1 to 1500 add up to 1125750, and the refused rows take away 4, 521, 522 and
        // 1500, which leaves 1123203. Whole numbers of this size add up exactly in a double,
        // whatever the order.
        QCOMPARE(f.env.value(QStringLiteral("SELECT sum(price) FROM products")).toDouble(),
                 kept_sum);
    }

    // Some failures (a full disk, a trigger's RAISE(ROLLBACK)) end the whole transaction, not
    // only the statement; the products after it must not be written one by one.
    void a_failure_that_ends_the_transaction_leaves_nothing() {
        PageFixture f;
        import_with_a_refused_row(f, Refused::Transaction,
                                  QStringLiteral("rolled back by the test"));
        // A was inserted before the failure and must be undone with it; C comes after it and must
        // not be written outside the lost transaction.
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text,
                 kReadError + ui::isolate_auto(QStringLiteral("rolled back by the test")));
        // There must be no result dialog, for it would report products that the rollback has taken
        // away.
        QVERIFY(f.env.dialogs.texts(Kind::Information).isEmpty());
    }

    void a_failed_commit_leaves_nothing_of_the_import() {
        PageFixture f;
        f.open_page();
        const QString path =
            write_workbook(f, QStringLiteral("two.xlsx"),
                           with_header({{QStringLiteral("A"), 1.0}, {QStringLiteral("B"), 2.0}}));
        // Each engine needs its own way to fail a commit. On SQLite the short busy timeout, 50
        // milliseconds, makes the blocked commit give up soon instead of waiting for the reader.
        if (f.env.engine() == store::Engine::Sqlite) {
            // A second connection that keeps reading holds the lock the commit needs.
            f.env.sql(QStringLiteral("PRAGMA busy_timeout = 50"));
            {
                QSqlDatabase reader =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
                reader.setDatabaseName(f.env.database_path());
                QVERIFY(reader.open());
                QSqlQuery hold(reader);
                // In SQLite a plain BEGIN takes no lock yet. The SELECT after it takes the shared
                // lock, and the open transaction keeps it while the import runs.
                QVERIFY(hold.exec(QStringLiteral("BEGIN")));
                QVERIFY(hold.exec(QStringLiteral("SELECT COUNT(*) FROM users")));
                QVERIFY(hold.next());
                import_file(f, path, true);
                // The query is finished first, since SQLite keeps the shared lock after a COMMIT
                // for as long as a read is still pending.
                hold.finish();
                hold.exec(QStringLiteral("COMMIT"));
                reader.close();
            }
            // By now `hold` and `reader` have gone out of scope, so nothing refers to the
            // connection any more when it is removed.
            QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        } else {
            // The server refuses the commit: a check on the products deferred to it fails.
            test_support::refuse_transaction(f.env.db, QStringLiteral("refuse_commit"),
                                             QStringLiteral("products"),
                                             QStringLiteral("commit refused"));
            import_file(f, path, true);
            // The refusal has to go before the second import at the end of the test, which must
            // succeed on the same table.
            test_support::drop_refusal(f.env.db, QStringLiteral("refuse_commit"),
                                       QStringLiteral("products"));
        }
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        // Only the beginning is compared, because the reason is the database's own and differs
        // between the engines.
        QVERIFY2(f.env.dialogs.last().text.startsWith(kReadError),
                 qPrintable(f.env.dialogs.last().text));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        // The connection is usable again: no transaction was left open.
        import_file(f, path, true);
        // Both products go in, which also shows that the failed attempt left no rows behind to be
        // skipped as duplicates.
        QCOMPARE(f.env.count(QStringLiteral("products")), 2);
    }

    void cancelling_the_progress_writes_nothing() {
        PageFixture f;
        f.open_page();
        QList<QVariantList> rows;
        // The import must still be running when the timer below fires, so it needs many rows: a
        // few could all be inserted before events are handled.
        for (int i = 0; i < 1000; ++i) rows.append({QStringLiteral("P%1").arg(i), 10.0 + i});
        const QString path = write_workbook(f, QStringLiteral("many.xlsx"), with_header(rows));
        // Once the inserting has begun, press the progress dialog's cancel button.
        f.env.dialogs.on_next_question([&](const QString&) {
            // This handler runs while the question is being asked. The zero timer puts the click
            // off until events are next handled, after the answer, when the inserts have begun.
            QTimer::singleShot(0, [&] {
                auto* progress = f.env.main_window().findChild<QProgressDialog*>();
                // Inside the lambda a failed check returns only from the lambda, so the import
                // still runs on to its end and the checks after it are made as well.
                QVERIFY(progress);
                progress->cancel();
            });
        });
        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("وارد کردن محصولات لغو شد؛ هیچ محصولی اضافه نشد."));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        // The progress dialog must be gone when the import returns, also after a cancel.
        QVERIFY(!f.env.main_window().findChild<QProgressDialog*>());
    }

    // While the inserts run in their open transaction the window keeps drawing; a delete
    // clicked then would be reported as done and could be rolled back with the import.
    void the_screen_takes_no_clicks_while_importing() {
        PageFixture f;
        const qint64 old = f.env.add_product(QStringLiteral("Old"), 1.0, f.env.admin_id());
        f.open_page();
        QList<QVariantList> rows;
        for (int i = 0; i < 1000; ++i) rows.append({QStringLiteral("P%1").arg(i), 10.0 + i});
        const QString path = write_workbook(f, QStringLiteral("many.xlsx"), with_header(rows));
        // Set only inside the timer, so a timer that never fired cannot pass for a screen that
        // took no clicks.
        bool clicked = false;
        // Starts with the value that fails the test, so only a look at the page during the import
        // can turn it to false.
        bool enabled_meanwhile = true;
        f.env.dialogs.on_next_question([&](const QString&) {
            QTimer::singleShot(0, [&] {
                clicked = true;
                enabled_meanwhile = f.page->isEnabled();
                // The row is selected through the selection model and not by a mouse click, so
                // this works on a disabled page too and the delete button has a row to act on.
                f.select_row_of(old);
                // A Yes stands ready for the delete's question. If the click got through, the
                // product would really go, and the counts below would show it.
                f.env.dialogs.queue_answer(true);
                click(f.page, QStringLiteral("حذف محصول انتخاب شده"));
            });
        });
        import_file(f, path, true);
        QVERIFY(clicked);
        QCOMPARE(f.env.dialogs.texts(Kind::Question).size(), 1);  // only the import's own
        QCOMPARE(f.env.dialogs.last().title, kResultTitle);
        // The old product and the 1000 imported ones.
        QCOMPARE(f.env.count(QStringLiteral("products")), 1001);
        QVERIFY(!enabled_meanwhile);
        QVERIFY(f.page->isEnabled());

        // A failed read gives the screen back as well.
        import_file(f, write_bytes(f, QStringLiteral("broken.xlsx"), "PK not really"), true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QVERIFY(f.page->isEnabled());
    }

    void stopping_while_reading_gives_no_products() {
        PageFixture f;
        QList<QVariantList> rows;
        for (int i = 0; i < 1000; ++i) rows.append({QStringLiteral("P%1").arg(i), 1.0});
        const QString path = write_workbook(f, QStringLiteral("many.xlsx"), with_header(rows));
        // Asks to stop at the very first step. Its two fields show whether the total was told
        // before that, and whether finish is also called for a reading that was stopped.
        struct StopAtOnce final : catalog::Progress {
            int started = -1;
            bool finished = false;
            void start(int total) override { started = total; }
            bool step(int) override { return false; }
            void finish() override { finished = true; }
        } progress;
        // Reads without the page, so no dialog takes part and the outcome can be looked at
        // directly.
        catalog::ProductWorkbook book(f.env.db, f.diagnostics);
        const catalog::ReadOutcome outcome = book.read(path, progress);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.products.isEmpty());
        // The total leaves the header out: the sheet has 1001 rows and 1000 products.
        QCOMPARE(progress.started, 1000);
        QVERIFY(progress.finished);
    }

    // openpyxl names its parts by absolute paths; every cell of its workbook must come through.
    void imports_a_workbook_written_by_openpyxl() {
        PageFixture f;
        f.open_page();
        const QString path = f.env.temp_path(QStringLiteral("openpyxl.xlsx"));
        // The fixtures put this package together in the shape that openpyxl gives its files, so
        // Python is not needed to run the test.
        fixtures::write_zip(path, fixtures::package_parts(fixtures::writer_shape("openpyxl")));
        import_file(f, path, true);
        QCOMPARE(
            f.env.dialogs.texts(Kind::Question),
            QStringList{QStringLiteral(
                "تعداد 8 محصول از فایل اکسل خوانده شد.\n"
                "آیا می‌خواهید این محصولات را اضافه کنید؟")});
        QCOMPARE(f.env.count(QStringLiteral("products")), 8);
        // Looks up a late row by its Persian name, which checks that name and price still belong
        // together.
        QCOMPARE(f.env.value(QStringLiteral("SELECT price FROM products WHERE name = ?"),
                             {QStringLiteral("محصول 8")}),
                 QVariant(8000.0));

        // A date in its price column is refused, as from any other writer.
        fixtures::PackageShape shape = fixtures::writer_shape("openpyxl");
        // Format 14 is one of the built-in date formats of the workbook standard. It becomes the
        // second entry, which a cell chooses with s="1".
        shape.cell_formats = {0, 14};
        // Only the style of B5 changes, its number stays. The replacement depends on the exact
        // order of attributes that the fixture writes; if it found nothing, the import would pass
        // and the check for the error would fail.
        shape.sheets[0].rows.replace("<c r=\"B5\" t=\"n\">", "<c r=\"B5\" s=\"1\" t=\"n\">");
        fixtures::write_zip(path, fixtures::package_parts(shape));
        // Drops the dialogs of the first import, so that the last one can only come from the
        // second.
        f.env.dialogs.clear();
        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text,
                 kReadError +
                     ui::isolate_auto(QStringLiteral("قیمت در ردیف 5 تاریخ یا زمان است، نه عدد")));
    }

    // Files that no real writer makes are refused with the read error, before any question.
    void hostile_files_are_refused_before_anything_is_written_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mentions");
        QList<fixtures::Part> parts = fixtures::package_parts(fixtures::writer_shape("openpyxl"));
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        // Replaces the XML of the one sheet and keeps every other part, so a refusal can only be
        // due to the sheet. It works on a copy, which leaves `parts` whole for the next case.
        auto with_sheet = [&](const QByteArray& xml) {
            QList<fixtures::Part> changed = parts;
            for (fixtures::Part& part : changed) {
                if (part.name == sheet) part.data = xml;
            }
            return fixtures::zip_bytes(changed);
        };
        // A recognisable beginning and some filler are enough here, since the reader must refuse
        // the old format and name it by its ending, not read it.
        QTest::newRow("old xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                        QByteArray(600, 'x')
                                 << ".xls";
        // The cell is never closed before its row ends.
        QTest::newRow("malformed XML")
            << with_sheet("<worksheet><sheetData><row><c><v>1</v></row></sheetData></worksheet>")
            << QStringLiteral("درست‌ساخت نیست");
        // A cell may hold at most 32767 characters. The name has 40000, and the message must state
        // the limit.
        QTest::newRow("40,000-character name")
            << with_sheet("<worksheet><sheetData><row r=\"2\"><c t=\"inlineStr\"><is><t>" +
                          QByteArray(40000, 'n') +
                          "</t></is></c><c><v>1</v></c></row>"
                          "</sheetData></worksheet>")
            << "32767";
        // Only the size stated in the archive is huge, the parts themselves are small. 6 shifted
        // by 30 is 6 GiB, or 6144 MB as the message says; the quint64 keeps the shift from
        // overflowing an int.
        QTest::newRow("entry over 4 GB")
            << fixtures::zip_with_claimed_size(parts, sheet, quint64(6) << 30)
            << QStringLiteral("6144 مگابایت");
        // This case comes last because it takes the sheet out of `parts` itself, which the cases
        // above still needed.
        parts.removeIf([&](const fixtures::Part& part) { return part.name == sheet; });
        // The name of the part is expected between U+2066 and U+2069, the marks that keep its
        // left-to-right order inside the Persian sentence.
        QTest::newRow("missing sheet part")
            << fixtures::zip_bytes(parts)
            << QStringLiteral("بخش \u2066xl/worksheets/sheet1.xml\u2069 در فایل نیست");
    }
    void hostile_files_are_refused_before_anything_is_written() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mentions);
        PageFixture f;
        f.open_page();
        import_file(f, write_bytes(f, QStringLiteral("hostile.xlsx"), bytes), true);
        QCOMPARE(f.env.dialogs.texts(Kind::Question), QStringList());
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        // Each case gives only the words that tell its reason apart from the others; the beginning
        // is the same for all of them.
        QVERIFY2(f.env.dialogs.last().text.startsWith(kReadError) &&
                     f.env.dialogs.last().text.contains(mentions),
                 qPrintable(f.env.dialogs.last().text));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        QVERIFY(!f.env.main_window().findChild<QProgressDialog*>());
    }

    // A free product, exported with the number 0 as its price, comes back free.
    void a_price_of_zero_survives_a_round_trip() {
        PageFixture f;
        f.env.add_product(QStringLiteral("Water"), 0.0, f.env.admin_id());
        f.env.add_product(QStringLiteral("Tea"), 5.0, f.env.admin_id());
        f.open_page();
        const QString path = f.env.temp_path(QStringLiteral("free.xlsx"));
        f.env.dialogs.queue_path(path);
        click(f.page, kExportButton);
        // With the products still in the table, the import would skip both as duplicates and show
        // nothing about the prices in the file.
        f.env.sql(QStringLiteral("DELETE FROM products"));
        f.env.dialogs.clear();
        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n✅ 2 محصول جدید اضافه شد\n"));
        QCOMPARE(f.env.value(QStringLiteral("SELECT price FROM products WHERE name = 'Water'")),
                 QVariant(0.0));
    }

    // Progress is told while the sheet is read: in rows when the sheet states how many it has,
    // else in thousandths of its XML, the shared strings included.
    void the_reading_tells_its_progress_data() {
        QTest::addColumn<bool>("stated");
        QTest::addColumn<int>("total");
        // The stated range covers 5001 rows, and the total leaves out the header.
        QTest::newRow("rows stated") << true << 5000;
        QTest::newRow("no dimension") << false << 1000;
    }
    void the_reading_tells_its_progress() {
        QFETCH(bool, stated);
        QFETCH(int, total);
        PageFixture f;
        const QString path = write_shared_strings_workbook(f, 5000, stated);
        RecordingProgress progress;
        catalog::ProductWorkbook book(f.env.db, f.diagnostics);
        const catalog::ReadOutcome outcome = book.read(path, progress);
        QCOMPARE(outcome.products.size(), 5000);
        // The last product proves that shared strings and prices stay in step to the end: an index
        // off by one would give it another name.
        QCOMPARE(outcome.products.last(),
                 (catalog::ImportedProduct{QStringLiteral("product 5000"), 5000.0}));
        QCOMPARE(progress.started, total);
        // Four conditions make a usable progress: it is told often, never goes back, ends exactly
        // at the total, and starts in the lower half, so the steps are not all told once the work
        // is done.
        QVERIFY2(progress.steps.size() >= 20, qPrintable(QString::number(progress.steps.size())));
        QVERIFY(std::is_sorted(progress.steps.begin(), progress.steps.end()));
        QCOMPARE(progress.steps.last(), total);
        QVERIFY(progress.steps.first() < total / 2);
        QVERIFY(progress.finished);
    }

    // The progress dialog is there from the start of the reading, and cancelling it then stops
    // the import before any question.
    void cancelling_while_reading_asks_nothing_and_writes_nothing() {
        PageFixture f;
        f.open_page();
        const QString path = write_shared_strings_workbook(f, 5000, false);
        bool cancelled = false;
        // Set before the import starts, so it fires the first time the import handles events,
        // which has to be during the reading. The other cancelling test waits for the question
        // instead.
        QTimer::singleShot(0, [&] {
            // If the timer fired before the dialog existed, `cancelled` would stay false and the
            // test would fail, not pass by chance.
            if (auto* progress = f.env.main_window().findChild<QProgressDialog*>()) {
                progress->cancel();
                cancelled = true;
            }
        });
        import_file(f, path, true);
        QVERIFY(cancelled);
        QCOMPARE(f.env.dialogs.texts(Kind::Question), QStringList());
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("وارد کردن محصولات لغو شد؛ هیچ محصولی اضافه نشد."));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        QVERIFY(f.page->isEnabled());
    }

    // Running out of memory while reading is a failure to tell, never a sheet without products.
    void running_out_of_memory_is_a_read_error() {
        PageFixture f;
        // Enough rows with long, different names that their texts cannot fit into the small
        // allowance given below.
        constexpr int kRows = 300000;
        fixtures::PackageShape shape;
        fixtures::SheetPart sheet;
        sheet.title = QStringLiteral("Sheet1");
        shape.shared_strings.reserve(kRows + 1);
        shape.shared_strings = {"<t>name</t>"};
        sheet.rows = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>";
        for (int i = 1; i <= kRows; ++i) {
            shape.shared_strings.append("<t>a product with a longer name, number " +
                                        QByteArray::number(i) + "</t>");
            sheet.rows += "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c><v>" +
                          QByteArray::number(i) + "</v></c></row>";
        }
        shape.sheets = {sheet};
        const QString path = f.env.temp_path(QStringLiteral("large.xlsx"));
        // This local variable hides the helper function of the same name for the rest of the test.
        fixtures::ZipOptions stored;
        // The parts go into the archive uncompressed, so the file is about as large as its XML.
        stored.stored = true;
        fixtures::write_zip(path, fixtures::package_parts(shape), stored);
        shape = {};

        // Reads in a child process, because the cap on the address space holds for a whole process
        // and would also hit the tests that follow. The argument is the number of megabytes
        // allowed on top of what the child already uses.
        auto read_with = [&](int extra_megabytes) {
            QProcess child;
            // The path of the helper program is a macro that the build has to define.
            child.start(QStringLiteral(CAFE_READ_IN_LITTLE_MEMORY),
                        {path, QString::number(extra_megabytes)});
            if (!child.waitForFinished(120000)) return QStringLiteral("did not finish");
            return QString::fromUtf8(child.readAllStandardOutput()).trimmed() +
                   QStringLiteral(" (exit %1)").arg(child.exitCode());
        };
        // The same file with room to spare is read completely, so the failure below can only come
        // from the lack of memory.
        QCOMPARE(read_with(4096), QStringLiteral("products %1 (exit 0)").arg(kRows));
        const QString short_of_memory = read_with(24);
        // The helper prints "error: " only for a WorkbookError. A bare std::bad_alloc would come
        // out as "other: " and fail here.
        QVERIFY2(short_of_memory.startsWith(QStringLiteral("error: ")) &&
                     short_of_memory.contains(
                         QStringLiteral("حافظه برای خواندن همه فایل اکسل کافی نیست")),
                 qPrintable(short_of_memory));
    }

    void export_writes_the_catalogue() {
        PageFixture f;
        const qint64 gone = f.env.add_user(QStringLiteral("gone"), QStringLiteral("pw"));
        f.env.add_product(QStringLiteral("قهوه"), 25000.0, f.env.admin_id());
        // Added by a user who is deleted on the next line, which leaves a product without a
        // creator. Its name also looks like a number.
        f.env.add_product(QStringLiteral("12"), 1234.5, gone);
        f.env.sql(QStringLiteral("DELETE FROM users WHERE id = ?"), {gone});
        f.env.sql(QStringLiteral("UPDATE products SET created_date = '2025-03-20 22:30:00'"));
        // 22:30 UTC on the last day of 1403 is 02:00 local (UTC+3:30) on the first day of 1404.
        f.open_page();
        const QString path = f.env.temp_path(QStringLiteral("out.xlsx"));
        f.env.dialogs.queue_path(path);
        click(f.page, kExportButton);

        const auto& shown = f.env.dialogs.shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Kind::SaveFile);
        QCOMPARE(shown[0].save_request.title, QStringLiteral("ذخیره فایل Excel"));
        QCOMPARE(shown[0].save_request.default_suffix, QStringLiteral("xlsx"));
        // The name carries the date and time 2025-10-23 15:30:45, so this holds only while the
        // test environment supplies that moment as the current time.
        QCOMPARE(shown[0].save_request.suggested_name, QStringLiteral("محصولات_20251023_153045"));
        QCOMPARE(shown[0].filters.size(), 2);
        QCOMPARE(shown[0].filters[0].patterns, QStringLiteral("*.xlsx"));
        QCOMPARE(shown[0].filters[1].patterns, QStringLiteral("*.*"));
        QCOMPARE(shown[1].kind, Kind::Information);
        QCOMPARE(shown[1].title, QStringLiteral("موفقیت"));
        QCOMPARE(shown[1].text,
                 QStringLiteral("فایل Excel با موفقیت ذخیره شد:\n") + ui::left_to_right(path));

        // A second reader: the archive's own XML.
        const QString book = unzip(path, QStringLiteral("xl/workbook.xml"));
        QVERIFY2(book.contains(QStringLiteral("<sheet name=\"محصولات\"")), qPrintable(book));
        // The blank after the word matters: without it the enclosing <sheets> element would be
        // counted too.
        QCOMPARE(book.count(QStringLiteral("<sheet ")), 1);
        const QString sheet = unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QString strings = unzip(path, QStringLiteral("xl/sharedStrings.xml"));
        QStringList shared;
        // Collects the shared strings in file order, so that a position in `shared` is the index
        // which the cells use. It matches plain items only; one that did not match would shift all
        // the later ones.
        const QRegularExpression string_item(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
        for (const auto& match : string_item.globalMatch(strings)) shared << match.captured(1);
        // Gives a cell's content with its kind in front, so the text 12 and the number 12 cannot
        // be confused. The quote after the reference in the pattern keeps A1 from matching A10.
        auto cell = [&](const QString& ref) -> QString {
            const QRegularExpression pattern(
                QStringLiteral("<c r=\"%1\"([^>]*)>(?:<v>([^<]*)</v>)?").arg(ref));
            const auto match = pattern.match(sheet);
            // Returned only when the sheet has no such cell at all. A cell that is there without a
            // value would come out as "number:" with nothing after it.
            if (!match.hasMatch()) return QStringLiteral("<none>");
            if (match.captured(1).contains(QStringLiteral("t=\"s\""))) {
                return QStringLiteral("text:") + shared.value(match.captured(2).toInt());
            }
            return QStringLiteral("number:") + match.captured(2);
        };
        QCOMPARE(cell("A1"), QStringLiteral("text:نام محصول"));
        QCOMPARE(cell("B1"), QStringLiteral("text:قیمت (تومان)"));
        QCOMPARE(cell("C1"), QStringLiteral("text:ایجاد کننده"));
        QCOMPARE(cell("D1"), QStringLiteral("text:تاریخ ایجاد"));
        QCOMPARE(cell("A2"), QStringLiteral("text:قهوه"));
        QCOMPARE(cell("B2"), QStringLiteral("number:25000"));
        QCOMPARE(cell("C2"), QStringLiteral("text:admin"));
        QCOMPARE(cell("D2"), QStringLiteral("text:1404/01/01"));
        QCOMPARE(cell("A3"),
                 QStringLiteral("text:12"));  // a name that looks like a number stays text
        QCOMPARE(cell("B3"), QStringLiteral("number:1234.5"));
        QCOMPARE(cell("C3"), QStringLiteral("<none>"));  // creator gone: an empty cell
        // The two products end in row 3, so nothing may follow them.
        QCOMPARE(cell("A4"), QStringLiteral("<none>"));
    }

    void exporting_an_empty_catalogue_warns_without_a_dialog() {
        PageFixture f;
        f.open_page();
        // No path is queued and the warning is the only dialog, so the catalogue is checked before
        // a file is asked for.
        click(f.page, kExportButton);
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Warning);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("هشدار"));
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("هیچ محصولی برای خروجی گرفتن وجود ندارد"));
    }

    void a_failed_export_reports_no_success() {
        PageFixture f;
        f.env.add_product(QStringLiteral("A"), 1.0, f.env.admin_id());
        f.open_page();
        // The folders do not exist, so the file cannot be created there.
        const QString path = f.env.temp_path(QStringLiteral("no/such/folder/out.xlsx"));
        f.env.dialogs.queue_path(path);
        click(f.page, kExportButton);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QVERIFY(f.env.dialogs.last().text.startsWith(QStringLiteral("خطا در ایجاد فایل Excel: ")));
        QVERIFY(f.env.dialogs.texts(Kind::Information).isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void an_exported_file_imports_as_all_skipped() {
        PageFixture f;
        f.env.add_product(QStringLiteral("A"), 1.0, f.env.admin_id());
        // The three products have values that a careless conversion would change: a trailing
        // blank, a fraction and a price of seventeen digits. If "B " came back without its blank,
        // it would no longer match and would be added as new.
        f.env.add_product(QStringLiteral("B "), 0.25, f.env.admin_id());
        f.env.add_product(QStringLiteral("C"), 1e16, f.env.admin_id());
        f.open_page();
        const QString path = f.env.temp_path(QStringLiteral("round.xlsx"));
        f.env.dialogs.queue_path(path);
        click(f.page, kExportButton);
        const QList<QVariantList> before = stored(f);

        f.env.dialogs.clear();
        import_file(f, path, true);
        // The second dialog is the question, and its second word is the number of products read:
        // all three came through the reading and were skipped only afterwards.
        QCOMPARE(f.env.dialogs.shown()[1].text.section(QLatin1Char(' '), 1, 1),
                 QStringLiteral("3"));
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n"
                                "✅ 0 محصول جدید اضافه شد\n"
                                "⏭️ 3 محصول رد شد (تکراری یا خطا)"));
        // The prices must be unchanged as well, so a skipped product does not update the stored
        // one.
        QCOMPARE(stored(f), before);
    }

    void a_large_workbook_imports() {
        PageFixture f;
        f.open_page();
        constexpr int kRows = 100000;
        QList<QVariantList> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) rows.append({QStringLiteral("product %1").arg(i), 1.0 + i});
        const QString path = write_workbook(f, QStringLiteral("large.xlsx"), with_header(rows));
        // The file is written, so the list can be emptied before the import fills the table.
        rows.clear();
        import_file(f, path, true);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("عملیات وارد کردن محصولات تکمیل شد:\n✅ %1 محصول جدید اضافه شد\n")
                     .arg(kRows));
        QCOMPARE(f.env.count(QStringLiteral("products")), kRows);
        // The price is the number in the name plus one, so product 99999 costs 100000.
        QCOMPARE(
            f.env.value(QStringLiteral("SELECT price FROM products WHERE name = 'product 99999'")),
            QVariant(100000.0));
        // The screen shows the whole catalogue after the import, without a limit on the rows.
        QCOMPARE(f.tree()->model()->rowCount(), kRows);
    }
};

// QTEST_MAIN creates the QApplication that the page and its dialogs need, which the guiless
// variant would not.
QTEST_MAIN(TestProductWorkbook)
#include "tst_product_workbook.moc"
