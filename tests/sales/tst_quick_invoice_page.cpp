// SPDX-License-Identifier: GPL-3.0-or-later
// The quick invoice screen driven as a user would: the card grid, searching, plus and minus,
// removing lines, saving and clearing, and the mouse wheel.
#include "sales/product_card.h"
#include "sales/quick_invoice_page.h"
#include "sales/sale_rules.h"
#include "sales_fixture.h"
#include "store/bidi_text.h"
#include "store/sql.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>

using namespace sales_test;
using sales::CardRow;
using sales::ProductCard;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// One open quick invoice screen on a database of its own. The constructor returns only after the
// cards are read, so a test can press and count at once. The callback set up there captures this,
// so a Screen has to stay where it was built and must not be copied or moved.
struct Screen {
    // The order matters: ids follows it, so in tests on the default list ids[0] is چای and ids[1]
    // is کیک. The half in 12,500.5 is deliberate test data, as it shows how fractions are
    // displayed and stored.
    explicit Screen(const QList<QPair<QString, double>>& products = {
                        {"چای", 50000.0}, {"کیک", 12500.5}, {"قهوه", 80000.0}}) {
        env.log_in_admin();
        // Ids are collected in the order of the list, not the order of the cards, which the page
        // shows by name.
        for (const auto& [name, price] : products)
            ids << env.add_product(name, price, env.admin_id());
        page = new sales::QuickInvoicePage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        QObject::connect(page, &sales::QuickInvoicePage::main_menu_requested,
                         [this] { main_menu_shown = true; });
        env.main_window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&env.main_window()));
        // The widgets are found by object name, so renaming one in the page makes the check below
        // fail rather than the tests that use it.
        search = page->findChild<QLineEdit*>("quick_search_entry");
        customer = page->findChild<QLineEdit*>("quick_customer_name");
        tree = page->findChild<QTreeWidget*>("quick_invoice_tree");
        total = page->findChild<QLabel*>("quick_total_label");
        canvas = page->findChild<QScrollArea*>("products_canvas");
        QVERIFY(search && customer && tree && total && canvas);
        QVERIFY(page->findChild<QWidget*>("products_scrollable_frame"));
        // The products are read on a worker.
        QTRY_VERIFY(!page->is_reading_products());
    }

    // The rows on show, top to bottom.
    QList<CardRow*> rows() const {
        // Rows can exist without being on show, so hidden ones are dropped, and findChildren
        // promises no top-to-bottom order, hence the sort. The sort compares y(), which is
        // relative to the parent, so it holds as long as the rows share one parent.
        QList<CardRow*> shown;
        for (CardRow* row : page->findChildren<CardRow*>()) {
            if (row->isVisible()) shown << row;
        }
        std::sort(shown.begin(), shown.end(),
                  [](CardRow* a, CardRow* b) { return a->y() < b->y(); });
        return shown;
    }
    // A row's cards on show, from the left.
    static QList<ProductCard*> cards(CardRow* row) {
        QList<ProductCard*> shown;
        for (ProductCard* card : row->findChildren<ProductCard*>()) {
            if (card->isVisible()) shown << card;
        }
        std::sort(shown.begin(), shown.end(),
                  [](ProductCard* a, ProductCard* b) { return a->x() < b->x(); });
        return shown;
    }
    // The boxes that fill up a row with fewer products than places. They come in child order,
    // unsorted, which is enough for counting them or measuring one.
    static QList<QFrame*> blanks(CardRow* row) {
        QList<QFrame*> shown;
        for (QFrame* box : row->findChildren<QFrame*>("empty_card_box")) {
            if (box->isVisible()) shown << box;
        }
        return shown;
    }
    // Reading order: row by row from the top, each from the left, so with seven products index 6
    // is the single card of the third row. The list is gathered anew on each call; ask again after
    // a search, since a card found earlier may then show another product.
    QList<ProductCard*> all_cards() const {
        QList<ProductCard*> all;
        for (CardRow* row : rows()) all << cards(row);
        return all;
    }
    // Compares with the text on the label, so a name that the card cuts must be given in its cut
    // form, dots included. A product that the current search filters out has no visible card and
    // gives nullptr.
    ProductCard* card_named(const QString& shown_name) const {
        for (ProductCard* card : all_cards()) {
            if (card->findChild<QLabel*>("name_label")->text() == shown_name) return card;
        }
        return nullptr;
    }
    static QString name_of(ProductCard* card) {
        return card->findChild<QLabel*>("name_label")->text();
    }
    static QString counter_of(ProductCard* card) {
        return card->findChild<QLabel*>("quantity_label")->text();
    }
    // The card is looked up once and then clicked the given number of times, which relies on a
    // click leaving the cards in their places. A product without a visible card ends the whole
    // test program through qFatal, since there would be nothing to click and later checks would
    // mislead.
    void press(const QString& product, const QString& sign, int times = 1) {
        ProductCard* card = card_named(product);
        if (!card) qFatal("no card %s", qPrintable(product));
        for (int i = 0; i < times; ++i) click(card, sign);
    }
    // clear() changes the text without any key press. With an empty text there is nothing to type
    // after it, so a Backspace in the empty entry supplies the key that makes the page filter
    // again and show all products.
    void type_search(const QString& text) {
        search->clear();
        type_text(search, text);
        if (text.isEmpty()) QTest::keyClick(search, Qt::Key_Backspace);
    }
    QStringList row_cells(int i) const { return row_texts(tree, i); }
    // Gives 1 or 0 rather than a bool so that it compares directly with the int column of the
    // search data. A label that does not exist counts the same as a hidden one.
    int no_match_shown() const {
        auto* label = page->findChild<QLabel*>("no_products_label");
        return label && label->isVisible() ? 1 : 0;
    }

    // Declared first and therefore destroyed last, after the members that point into its window.
    // The page belongs to the main window through setCentralWidget, and the widgets below belong
    // to the page, so Screen deletes none of them.
    TestEnvironment env;
    QList<qint64> ids;
    QPointer<sales::QuickInvoicePage> page;
    QLineEdit* search = nullptr;
    QLineEdit* customer = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* total = nullptr;
    QScrollArea* canvas = nullptr;
    bool main_menu_shown = false;
};

// The number is padded to three digits so that name order equals number order up to 999; without
// padding, 10 would sort before 2. Prices follow the number: product 000 costs 1,000 and product
// 006 costs 7,000.
QList<QPair<QString, double>> numbered_products(int count) {
    QList<QPair<QString, double>> products;
    for (int i = 0; i < count; ++i) {
        products.append(
            {QStringLiteral("محصول %1").arg(i, 3, 10, QLatin1Char('0')), 1000.0 * (i + 1)});
    }
    return products;
}

// The first text of the table that its column cuts, or nothing when every one is whole.
QString cut_cell(const QTreeWidget* tree) {
    // Goes column by column, heading first and then the cells below it, and stops at the first
    // text that does not fit. Callers compare the result with an empty string, so a failure names
    // the very text that is cut.
    const QHeaderView* header = tree->header();
    for (int c = 0; c < tree->columnCount(); ++c) {
        // sectionSizeHint is the width the heading needs with its own margins, so unlike the cells
        // below it needs no allowance added.
        if (header->sectionSizeHint(c) > header->sectionSize(c)) return tree->headerItem()->text(c);
        const QFontMetrics metrics(tree->font());
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            const QString text = tree->topLevelItem(r)->text(c);
            // The cell keeps a few pixels of margin on each side of its text.
            if (metrics.horizontalAdvance(text) + 8 > header->sectionSize(c)) return text;
        }
    }
    return QString();
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Each test builds its own environment, so none depends on what another
// stored or on the order they run in.
class TestQuickInvoicePage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the first test, so every screen is built with the program's styles in
    // place; the later checks of pixel colours and text widths measure the styled widgets.
    void initTestCase() { ui::setup_styles(); }

    // The starting state that the clearing tests return to: no lines, a zero total, the general
    // customer's name and the focus in the customer entry, ready for typing.
    void built_empty_with_the_focus_on_the_customer() {
        Screen s;
        QCOMPARE(s.all_cards().size(), 3);
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(s.page->quick_invoice_items().isEmpty());
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));
        QCOMPARE(s.customer->text(), QString("مشتری عمومی"));
        QCOMPARE(s.search->text(), QString());
        QCOMPARE(QApplication::focusWidget(), s.customer);
    }

    void seven_products_in_rows_of_three() {
        Screen s(numbered_products(7));
        const QList<CardRow*> rows = s.rows();
        // Seven products make 3 + 3 + 1 cards, so the third row holds one card and two empty
        // boxes, while the full first row has no box.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(Screen::cards(rows[0]).size(), 3);
        QCOMPARE(Screen::cards(rows[1]).size(), 3);
        QCOMPARE(Screen::cards(rows[2]).size(), 1);
        QCOMPARE(Screen::blanks(rows[0]).size(), 0);
        QCOMPARE(Screen::blanks(rows[2]).size(), 2);
        // Products run in name order from the left; the last row's card is as wide as the others
        // and stands at the left, the empty boxes to its right.
        QCOMPARE(Screen::name_of(Screen::cards(rows[0])[0]), QString("محصول 000"));
        QCOMPARE(Screen::name_of(Screen::cards(rows[0])[2]), QString("محصول 002"));
        QCOMPARE(Screen::name_of(Screen::cards(rows[2])[0]), QString("محصول 006"));
        ProductCard* lone = Screen::cards(rows[2])[0];
        QCOMPARE(lone->width(), Screen::cards(rows[0])[0]->width());
        QVERIFY(qAbs(Screen::blanks(rows[2])[0]->width() - lone->width()) <= 1);
        QVERIFY(Screen::blanks(rows[2])[0]->x() > lone->x());
        // Cards follow the width rule of the area on show.
        const int width = sales::card_width(s.canvas->viewport()->width());
        QCOMPARE(lone->minimumWidth(), width);
        QCOMPARE(lone->height(), 120);
        QVERIFY(lone->findChild<QLabel*>("name_label")->width() <= width - 20);  // wrapped inside
        // The last product is number 6, so its price is 1000 × (6 + 1), shown with a thousands
        // separator.
        QCOMPARE(lone->findChild<QLabel*>("price_label")->text(), QString("7,000 تومان"));
    }

    // Tests the boundary: the first name has 20 letters and is shown whole, the second has 21 and
    // is cut to its first 18 letters followed by three dots. The names start with different
    // letters so that each card can be found by its own text.
    void long_names_are_cut() {
        Screen s({{"abcdefghijklmnopqrst", 1.0}, {"bbcdefghijklmnopqrstu", 1.0}});
        QVERIFY(s.card_named("abcdefghijklmnopqrst"));
        QVERIFY(s.card_named("bbcdefghijklmnopqr..."));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("no_match");
        // Both "latte" and "Iced latte" are found, so the match ignores case and may begin
        // anywhere in the name.
        QTest::newRow("capitals find small letters") << "LATTE" << 2 << 0;
        QTest::newRow("blanks only show all") << "   " << 5 << 0;
        QTest::newRow("persian") << "چای" << 1 << 0;
        // The products are stored with the Persian letters; this row and the next type the Arabic
        // forms of yeh and kaf, as some keyboards produce them, and must still find the product.
        QTest::newRow("arabic yeh") << "چاي" << 1 << 0;
        QTest::newRow("arabic kaf and yeh") << "كيك" << 1 << 0;
        // The stored name has a zero-width non-joiner between its two parts and the typed text has
        // none. The next row is the reverse case: the typed text carries a tatweel, a stretching
        // mark that the stored name lacks.
        QTest::newRow("without the non-joiner") << "شیرموز" << 1 << 0;
        QTest::newRow("with a tatweel") << "شیـر" << 1 << 0;
        QTest::newRow("no match") << "zzz" << 0 << 1;
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(int, cards);
        QFETCH(int, no_match);
        Screen s({{"latte", 1.0},
                  {"Iced latte", 2.0},
                  {"چای", 3.0},
                  {"کیک", 4.0},
                  {QStringLiteral("شیر\u200Cموز"), 5.0}});
        s.type_search(text);
        QCOMPARE(s.all_cards().size(), cards);
        QCOMPARE(s.no_match_shown(), no_match);
        // With no match no row may stay on show either, not even one made up of empty boxes.
        if (no_match) QVERIFY(s.rows().isEmpty());
        // Emptying the entry must bring all five cards back and hide the message, whichever row
        // ran before it, so a failed search leaves nothing behind.
        s.type_search("");
        QCOMPARE(s.all_cards().size(), 5);
        QCOMPARE(s.no_match_shown(), 0);
    }

    void cards_in_persian_alphabetical_order() {
        // The products are added in exactly the reverse of the expected order, so cards shown in
        // the order of adding would fail.
        Screen s({{"گوجه", 1.0}, {"کیک", 1.0}, {"چای", 1.0}, {"پنیر", 1.0}, {"بستنی", 1.0}});
        QStringList names;
        for (ProductCard* card : s.all_cards()) names << Screen::name_of(card);
        QCOMPARE(names, (QStringList{"بستنی", "پنیر", "چای", "کیک", "گوجه"}));
    }

    // The screen opens while the products are still being read: with the file locked by a
    // writer the product area stays blank (no "nothing found"), a search typed meanwhile is kept,
    // and the cards it selects appear once the writer is done.
    void the_screen_opens_before_the_products_are_read() {
        // Screen cannot be used here: its constructor waits until the products are read, and that
        // cannot happen while the writer holds them.
        TestEnvironment env;
        env.log_in_admin();
        for (const char* name : {"چای", "کیک", "قهوه"})
            env.add_product(QString::fromUtf8(name), 1000.0, env.admin_id());
        // Has to come after the products are added and before the page is built: taken earlier it
        // would stand in the way of the adding, and taken later the page might already have read
        // its products.
        sales_test::HeldProducts writer(env);
        {
            auto* page = new sales::QuickInvoicePage(env.context(), env.printers);
            env.main_window().setCentralWidget(page);
            env.main_window().show();
            QVERIFY(QTest::qWaitForWindowExposed(&env.main_window()));
            auto* search = page->findChild<QLineEdit*>("quick_search_entry");
            type_text(search, "چا");
            // Still reading after the typing, which shows that the keys were handled while the
            // read was waiting. Without this check the test could pass on a read that had simply
            // finished early.
            QVERIFY(page->is_reading_products());
            QVERIFY(!page->findChild<QLabel*>("no_products_label")->isVisible());
            // The writer must let go before the wait on the next line, or that wait would run out
            // with the read still blocked.
            writer.release();
            QTRY_VERIFY(!page->is_reading_products());
            QStringList names;
            for (ProductCard* card : page->findChildren<ProductCard*>()) {
                if (card->isVisible()) names << Screen::name_of(card);
            }
            QCOMPARE(names, QStringList{"چای"});
        }
    }

    // A key filters the products the last refill read, by the search forms made then; the
    // next refill reads a product added since and filters it by the text in the entry.
    void a_key_filters_what_the_refill_read() {
        Screen s;
        // Added straight to the database after the cards were read, so the page does not know of
        // it and the count stays at 3. Searching for "چا" then gives one card; after the refill
        // the same text gives two, and an empty search gives all four.
        s.env.add_product("چای سبز", 60000.0, s.env.admin_id());
        QCOMPARE(s.all_cards().size(), 3);
        s.type_search("چا");
        QVERIFY(!s.card_named("چای سبز"));
        QCOMPARE(s.all_cards().size(), 1);
        s.page->load_products_for_quick_invoice();
        QTRY_VERIFY(!s.page->is_reading_products());
        QVERIFY(s.card_named("چای سبز"));
        QCOMPARE(s.all_cards().size(), 2);
        s.type_search("");
        QCOMPARE(s.all_cards().size(), 4);
    }

    void plus_three_times_then_minus_three_times() {
        Screen s;
        s.press("کیک", "➕", 3);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        // Three units at 12,500.5 come to 37,501.5. Both the price and the line are shown with the
        // half dropped, as 12,500 and 37,501, so the shown line is not three times the shown
        // price. Two units give exactly 25,001.
        QCOMPARE(s.row_cells(0), (QStringList{"کیک", "3", "12,500 تومان", "37,501 تومان"}));
        QCOMPARE(s.total->text(), QString("جمع کل: 37,501 تومان"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("3"));
        QCOMPARE(s.card_named("کیک")->current_quantity(), qint64(3));
        QCOMPARE(Screen::counter_of(s.card_named("چای")), QString("0"));

        s.press("کیک", "➖");
        QCOMPARE(s.row_cells(0), (QStringList{"کیک", "2", "12,500 تومان", "25,001 تومان"}));
        QCOMPARE(s.total->text(), QString("جمع کل: 25,001 تومان"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("2"));
        s.press("کیک", "➖", 2);
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("0"));
        // A minus at zero is no error: no line appears, the counter does not go below zero, and no
        // message is shown.
        s.press("کیک", "➖");
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(s.env.dialogs.shown().isEmpty());
    }

    void negative_prices_keep_their_sign_in_front() {
        Screen s({{"تخفیف", -5000.0}});
        s.press("تخفیف", "➕", 2);
        // The number is wrapped in a left-to-right isolate (U+2066 to U+2069). In right-to-left
        // text a bare minus can be drawn on the other side of its digits. Two units at -5,000 give
        // the line and the total of -10,000 in the same form.
        const QString minus_five = QStringLiteral("\u2066-5,000\u2069 تومان");
        QCOMPARE(s.all_cards()[0]->findChild<QLabel*>("price_label")->text(), minus_five);
        QCOMPARE(s.row_cells(0)[2], minus_five);
        QCOMPARE(s.row_cells(0)[3], QStringLiteral("\u2066-10,000\u2069 تومان"));
        QCOMPARE(s.total->text(), QStringLiteral("جمع کل: \u2066-10,000\u2069 تومان"));
    }

    void lines_keep_the_order_of_first_adding() {
        Screen s;
        s.press("قهوه", "➕");
        s.press("چای", "➕");
        // The second press on the same product raises its line to 2 and must neither add a third
        // line nor move the first one.
        s.press("قهوه", "➕");
        QCOMPARE(s.row_cells(0)[0], QString("قهوه"));
        QCOMPARE(s.row_cells(0)[1], QString("2"));
        QCOMPARE(s.row_cells(1)[0], QString("چای"));
        // The counter stays with its product when a search moves the cards around.
        s.type_search("قهوه");
        QCOMPARE(Screen::counter_of(s.all_cards()[0]), QString("2"));
        s.type_search("");
        QCOMPARE(Screen::counter_of(s.card_named("قهوه")), QString("2"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("0"));
    }

    void double_click_removes_the_selected_line() {
        Screen s;
        s.press("چای", "➕", 2);
        s.press("کیک", "➕");
        // A double-click with nothing selected does nothing.
        s.tree->clearSelection();
        // A point five pixels above the bottom left corner of the viewport, below the two lines,
        // so the double-click lands on no line.
        QTest::mouseDClick(s.tree->viewport(), Qt::LeftButton, {},
                           QPoint(5, s.tree->viewport()->height() - 5));
        QCOMPARE(s.tree->topLevelItemCount(), 2);

        const QPoint second(s.tree->viewport()->width() / 2,
                            s.tree->visualItemRect(s.tree->topLevelItem(1)).center().y());
        // The line is selected with a single click first, because the double-click removes the
        // selected line. The point is the middle of the second line, taken before the removal,
        // after which another line or none would be there.
        QTest::mouseClick(s.tree->viewport(), Qt::LeftButton, {}, second);
        QVERIFY(s.tree->topLevelItem(1)->isSelected());
        QTest::mouseDClick(s.tree->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        QCOMPARE(s.row_cells(0)[0], QString("چای"));
        // Two units at 50,000 remain; the removed 12,500.5 is out of the total. No question was
        // asked before removing.
        QCOMPARE(s.total->text(), QString("جمع کل: 100,000 تومان"));
        QVERIFY(s.env.dialogs.shown().isEmpty());
    }

    void stored_quick_invoice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // An emptied field falls back to the general customer's name, while any typed text, even
        // with blanks around it, is stored exactly as typed.
        QTest::newRow("default name") << "مشتری عمومی"
                                      << "مشتری عمومی";
        QTest::newRow("field emptied") << ""
                                       << "مشتری عمومی";
        QTest::newRow("typed, not trimmed") << " نیما "
                                            << " نیما ";
    }
    void stored_quick_invoice() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Screen s;
        s.customer->setText(typed);
        s.press("کیک", "➕", 2);
        s.press("چای", "➕");
        click(s.page, "✅ ثبت فاکتور");
        QSqlQuery header = s.env.sql(
            "SELECT invoice_number, customer_name, customer_phone, total_amount, created_by "
            "FROM invoices");
        QVERIFY(header.next());
        // The number carries the date and time down to the second as env.clock gives them, which
        // is why it can be written out here, and why two saves within one second clash in a later
        // test.
        QCOMPARE(header.value(0).toString(), QString("QINV-14040801-153045"));
        QCOMPARE(header.value(1).toString(), stored);
        QVERIFY(header.value(2).isNull());
        // 2 × 12,500.5 + 1 × 50,000 = 75,001. The halves add up before anything is rounded for
        // display.
        QCOMPARE(header.value(3).toDouble(), 75001.0);
        QCOMPARE(header.value(4).toLongLong(), s.env.admin_id());
        QSqlQuery items =
            s.env.sql("SELECT product_id, quantity, unit_price FROM invoice_items ORDER BY id");
        QVERIFY(items.next());
        // Items are stored in the order they were added, cake and then tea, so ids[1] comes before
        // ids[0]. The unit price keeps its half, though the screen shows it without.
        QCOMPARE(items.value(0).toLongLong(), s.ids[1]);
        QCOMPARE(items.value(1).toLongLong(), qint64(2));
        QCOMPARE(items.value(2).toDouble(), 12500.5);
        QVERIFY(items.next());
        QCOMPARE(items.value(0).toLongLong(), s.ids[0]);
        // Two messages in this order: the saved invoice with its number, total and customer, and
        // only then the question about printing.
        QCOMPARE(s.env.dialogs.shown()[0].text,
                 QString("فاکتور با شماره QINV-14040801-153045 با موفقیت ثبت شد\n"
                         "مبلغ کل: 75,001 تومان\n"
                         "مشتری: ") +
                     stored);
        QCOMPARE(s.env.dialogs.shown()[1].text,
                 QString("آیا می‌خواهید فاکتور را چاپ کنید؟"));
        QVERIFY(!s.main_menu_shown);
    }

    void cleared_after_the_print_question_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("last_message");
        // The button column names what is pressed in the printer dialog and is empty where no
        // dialog is expected. Cancelling shows no message of its own, so in that row the print
        // question is still the last one.
        QTest::newRow("yes, printed") << true << true << "چاپ"
                                      << "فاکتور با موفقیت به صف چاپ اضافه شد";
        QTest::newRow("yes, cancelled")
            << true << true << "انصراف"
            << "آیا می‌خواهید فاکتور را چاپ کنید؟";
        QTest::newRow("no") << false << true << ""
                            << "آیا می‌خواهید فاکتور را چاپ کنید؟";
        QTest::newRow("yes, printing failed") << true << false << ""
                                              << "هیچ پرینتری پیدا نشد";
    }
    void cleared_after_the_print_question() {
        QFETCH(bool, yes);
        QFETCH(bool, printer);
        QFETCH(QString, button);
        QFETCH(QString, last_message);
        Screen s;
        // Taking away the printers makes a yes to printing end in an error message instead of a
        // dialog, which is the failing row.
        if (!printer) s.env.printers.set_printer_names({});
        s.type_search("ک");
        s.customer->setText("مینا");
        s.press("کیک", "➕", 2);
        // The answer has to be queued before the click, as the question is asked while the click
        // is being handled.
        s.env.dialogs.queue_answer(yes);
        click(s.page, "✅ ثبت فاکتور");
        // The dialog may appear only for the row that says yes with a printer present; each branch
        // checks this, so neither a missing nor an unwanted dialog passes. The checks after the
        // branches hold for every row: whatever became of the printing, the invoice is stored once
        // and the screen is cleared.
        if (QDialog* dialog = printer_dialog(&s.env.main_window())) {
            QVERIFY(yes && printer);
            // The printer dialog does not wait; the invoice stays on show until it is answered.
            QCOMPARE(s.tree->topLevelItemCount(), 1);
            QCOMPARE(s.page->quick_invoice_items().size(), 1);
            QCOMPARE(s.customer->text(), QString("مینا"));
            click(dialog, button);
            QCOMPARE(s.env.printers.jobs().size(), button == "چاپ" ? 1 : 0);
            if (button == "چاپ") {
                QCOMPARE(s.env.printers.jobs()[0].document_name,
                         QString("فاکتور QINV-14040801-153045"));
            }
        } else {
            QVERIFY(!(yes && printer));
        }
        QCOMPARE(s.env.dialogs.last().text, last_message);
        QCOMPARE(s.env.count("invoices"), qint64(1));
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(s.page->quick_invoice_items().isEmpty());
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));
        QCOMPARE(s.customer->text(), QString("مشتری عمومی"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("0"));
        // The search and the grid it selects stay.
        QCOMPARE(s.search->text(), QString("ک"));
        QCOMPARE(s.all_cards().size(), 1);
        QVERIFY(!s.main_menu_shown);
    }

    // Another till deletes a product, or this cashier's account, after the cards were read.
    void sale_refused_for_what_another_till_deleted_keeps_the_lines_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("message");
        QTest::newRow("product") << "DELETE FROM products WHERE name = 'کیک'"
                                 << "این محصول دیگر وجود ندارد: " + store::isolate_auto("کیک");
        QTest::newRow("cashier") << "DELETE FROM users WHERE username = 'admin'"
                                 << "این کاربر دیگر وجود ندارد";
    }
    void sale_refused_for_what_another_till_deleted_keeps_the_lines() {
        QFETCH(QString, deleted);
        QFETCH(QString, message);
        Screen s;
        s.press("چای", "➕");
        s.press("کیک", "➕", 2);
        {
            // The connection object lives in a block of its own because
            // QSqlDatabase::removeDatabase may only be called once no object uses that connection.
            const QSqlDatabase other = s.env.open_another_connection(QStringLiteral("other_till"));
            store::run_query(other, deleted);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_till"));
        click(s.page, "✅ ثبت فاکتور");
        // The refusal is the only message, so no print question follows. The counts below show
        // that no part of the sale was stored, and both lines stay on the screen for the cashier
        // to correct.
        QCOMPARE(s.env.dialogs.texts(Kind::Error), QStringList{message});
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.count("invoices"), qint64(0));
        QCOMPARE(s.env.count("invoice_items"), qint64(0));
        QCOMPARE(s.tree->topLevelItemCount(), 2);
        QCOMPARE(s.page->quick_invoice_items().size(), 2);
    }

    void failed_printing_still_clears() {
        Screen s;
        s.press("قهوه", "➕", 2);
        s.customer->setText("مینا");
        // Saving needs only the users' ids; reading the receipt back needs their names.
        s.env.sql("ALTER TABLE users RENAME TO users_elsewhere");
        s.env.sql("CREATE VIEW users AS SELECT id FROM users_elsewhere");
        s.env.dialogs.queue_answer(true);
        click(s.page, "✅ ثبت فاکتور");
        // The messages are the saved invoice, the print question and the printing error. The
        // invoice was stored before printing began, so the error does not undo it and the screen
        // is cleared all the same.
        QCOMPARE(s.env.dialogs.shown().size(), 3);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        // engine_says takes the wording of SQLite first and that of PostgreSQL second, as the test
        // runs on either engine.
        QCOMPARE(s.env.dialogs.last().text,
                 "خطا در چاپ فاکتور: " +
                     s.env.engine_says("no such column: u.username",
                                       "column u.username does not exist"));
        QCOMPARE(s.env.count("invoices"), qint64(1));
        QCOMPARE(s.env.value("SELECT quantity FROM invoice_items").toLongLong(), qint64(2));
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QCOMPARE(s.customer->text(), QString("مشتری عمومی"));
        QVERIFY(!printer_dialog(&s.env.main_window()));
    }

    void failed_save_keeps_the_invoice_and_stores_nothing() {
        Screen s;
        s.press("چای", "➕");
        click(s.page, "✅ ثبت فاکتور");  // same second as the next one
        // Drops the messages of the first save, so that the count of one below belongs to the
        // second save alone.
        s.env.dialogs.clear();
        // The second invoice has two lines, so any item left from its failed save would make this
        // count differ afterwards.
        const qint64 items_before = s.env.count("invoice_items");

        s.customer->setText("امیر");
        s.press("کیک", "➕", 2);
        s.press("قهوه", "➕");
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().text,
                 "خطا در ثبت فاکتور: " +
                     s.env.engine_says("UNIQUE constraint failed: invoices.invoice_number",
                                       "duplicate key value violates unique constraint "
                                       "\"invoices_invoice_number_key\""));
        QCOMPARE(s.env.count("invoices"), qint64(1));
        QCOMPARE(s.env.count("invoice_items"), items_before);
        QCOMPARE(s.tree->topLevelItemCount(), 2);
        QCOMPARE(s.customer->text(), QString("امیر"));
        QCOMPARE(Screen::counter_of(s.card_named("کیک")), QString("2"));

        // One second later the invoice gets a new number, so the same kept lines can be saved
        // without entering anything again.
        s.env.clock.advance_seconds(1);
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.count("invoices"), qint64(2));
        QCOMPARE(s.tree->topLevelItemCount(), 0);
    }

    void amounts_too_large_are_refused() {
        // A double ends near 1.8e308, so one unit at 1e308 is still finite while two overflow to
        // infinity.
        Screen s({{"طلا", 1e308}, {"نقره", 1e308}});
        s.press("طلا", "➕");
        QCOMPARE(s.env.dialogs.shown().size(), 0);
        // Two of a finite 1e308 make an infinite line; a second such line an infinite sum.
        s.press("طلا", "➕");
        s.press("نقره", "➕");
        QCOMPARE(s.env.dialogs.shown().size(), 2);
        for (const auto& shown : s.env.dialogs.shown()) {
            QCOMPARE(shown.kind, Kind::Error);
            QCOMPARE(shown.title, QString("خطا"));
            QCOMPARE(shown.text, QString("مبلغ خیلی بزرگ است"));
        }
        // Both refusals leave the invoice as it was: gold stays at one unit and silver gets no
        // line. What remains can still be saved, with a total of 1e308.
        QCOMPARE(s.page->quick_invoice_items().size(), 1);
        QCOMPARE(s.page->quick_invoice_items()[0].quantity, qint64(1));
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        s.env.dialogs.queue_answer(false);
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.value("SELECT total_amount FROM invoices").toDouble(), 1e308);
    }

    void empty_save_and_clear_button() {
        Screen s;
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.dialogs.last().text, QString("فاکتور خالی است"));
        QCOMPARE(s.env.count("invoices"), qint64(0));
        s.customer->setText("x");
        s.press("چای", "➕", 2);
        click(s.page, "🗑️ پاک کردن");
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QCOMPARE(s.customer->text(), QString("مشتری عمومی"));
        QCOMPARE(Screen::counter_of(s.card_named("چای")), QString("0"));
        QCOMPARE(s.env.count("invoices"), qint64(0));
        // Clearing puts the focus back into the customer entry, the same place as when the screen
        // opens.
        QCOMPARE(QApplication::focusWidget(), s.customer);
    }

    void wheel_scrolls_the_product_area() {
        Screen s(numbered_products(60));
        QScrollBar* bar = s.canvas->verticalScrollBar();
        // One notch of the wheel, a delta of 120, scrolls a tenth of the visible height.
        const int unit = s.canvas->viewport()->height() / 10;
        QVERIFY(unit > 0);
        // The test scrolls four units down at most, so the range must be longer than that;
        // otherwise the bar would stop at its end and the values below would say nothing.
        QVERIFY(bar->maximum() > 5 * unit);
        // Sends the event straight to the widget, so neither the real mouse position nor the
        // window system plays a part. A negative delta scrolls down.
        const auto wheel = [&](QWidget* target, int delta) {
            QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(target, &event);
        };
        // The position in units runs 2 after -240, back to 1 after +120, still 1 after -119, and 4
        // after -360.
        wheel(s.canvas->viewport(), -240);  // two notches towards the user
        QCOMPARE(bar->value(), 2 * unit);
        wheel(s.customer, 120);  // anywhere on the screen
        QCOMPARE(bar->value(), unit);
        wheel(s.customer, -119);  // less than a notch: nothing
        QCOMPARE(bar->value(), unit);
        wheel(s.canvas->viewport(), -360);
        QCOMPARE(bar->value(), 4 * unit);
        // Scrolled rows show the products of their place.
        const QList<CardRow*> rows = s.rows();
        // Rows stand 140 pixels apart and hold three products each. A first visible row at y = 280
        // is row 2 and must begin with product 006.
        const int first_row = rows.front()->y() / 140;
        QCOMPARE(Screen::name_of(Screen::cards(rows.front())[0]),
                 QStringLiteral("محصول %1").arg(first_row * 3, 3, 10, QLatin1Char('0')));

        // Once the screen is gone from view the wheel no longer reaches it.
        auto* other = new QLabel("other");
        s.page->hide();
        // The label becomes a child of the main window and not of the page, so the wheel event
        // goes to a widget outside the hidden page and the bar must stay at four units.
        other->setParent(&s.env.main_window());
        wheel(other, -120);
        QCOMPARE(bar->value(), 4 * unit);
        delete other;
    }

    void hover_colours_and_back_button() {
        Screen s;
        ProductCard* card = s.card_named("چای");
        // Reads the colour near the card's corner, away from its labels, from a fresh picture of
        // the card each time, so it shows the state at the moment of the call.
        const auto fill = [&] { return card->grab().toImage().pixelColor(4, 4).name(); };
        QCOMPARE(fill(), QString("#f8f9fa"));
        // The enter and leave events are sent by hand, so the test does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &enter);
        QCOMPARE(fill(), QString("#e8f4fd"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card, &leave);
        QCOMPARE(fill(), QString("#f8f9fa"));
        s.press("چای", "➕");
        // With a line on the invoice the back button asks first; the queued yes lets the screen be
        // left, and nothing is stored by leaving.
        s.env.dialogs.queue_answer(true);
        click(s.page, "← بازگشت به منوی اصلی");
        QVERIFY(s.main_menu_shown);
        QCOMPARE(s.env.count("invoices"), qint64(0));
    }

    void back_button_asks_before_discarding_lines_data() {
        QTest::addColumn<bool>("with_lines");
        QTest::addColumn<bool>("answer");
        // The answer of this row goes unused, since an invoice without lines is left without a
        // question.
        QTest::newRow("empty") << false << false;
        QTest::newRow("lines, yes") << true << true;
        QTest::newRow("lines, no") << true << false;
    }
    void back_button_asks_before_discarding_lines() {
        QFETCH(bool, with_lines);
        QFETCH(bool, answer);
        Screen s;
        if (with_lines) s.press("چای", "➕", 2);
        s.env.dialogs.queue_answer(answer);
        click(s.page, "← بازگشت به منوی اصلی");
        QVERIFY(asked_only_leave_question(s.env.dialogs, with_lines));
        // Staying is the outcome only when there are lines and the answer is no; the line must
        // then still be there, both in the table and in the page's own list.
        const bool leaves = !with_lines || answer;
        QCOMPARE(s.main_menu_shown, leaves);
        QCOMPARE(s.env.count("invoices"), qint64(0));
        if (!leaves) {
            QCOMPARE(s.tree->topLevelItemCount(), 1);
            QCOMPARE(s.page->quick_invoice_items().size(), 1);
        }
    }

    // A saved invoice is no longer unsaved work: the screen, cleared, leaves without a question.
    void saved_invoice_leaves_without_question() {
        Screen s;
        s.press("چای", "➕");
        s.env.dialogs.queue_answer(false);  // no printing
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.count("invoices"), qint64(1));
        // Removes the messages of the save, so the empty list at the end speaks of the back button
        // alone.
        s.env.dialogs.clear();
        click(s.page, "← بازگشت به منوی اصلی");
        QVERIFY(s.main_menu_shown);
        QVERIFY(s.env.dialogs.shown().isEmpty());
    }

    void cells_aligned_as_their_columns_say() {
        // Short prices, so that no cell text is cut short and fills its cell.
        Screen s({{"کیک", 5.0}});
        s.env.main_window().resize(1366, 768);
        s.press("کیک", "➕", 2);
        QVERIFY(test_support::wait_until_drawn_steady(s.tree));
        // A selected line has its own background, which could be dark enough to be counted as
        // text.
        s.tree->clearSelection();
        const QImage image = s.tree->viewport()->grab().toImage();
        // The picture is in device pixels while the cell rectangles are in logical ones. At a
        // ratio of 1.5, x = 10 in the table is pixel 15 in the picture.
        const qreal ratio = image.devicePixelRatio();
        // The horizontal extent of the dark text pixels inside a cell.
        const auto ink = [&](int column) {
            const QRect cell = s.tree->visualRect(s.tree->model()->index(0, column));
            // The two edges start swapped, so the first dark pixel moves both. A cell without any
            // dark pixel keeps right below left, which the check for missing text catches.
            int left = cell.right(), right = cell.left();
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    if (image.pixelColor(int(x * ratio), int(y * ratio)).lightness() < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return std::tuple{cell, left, right};
        };
        // Name, price and line total are aligned right, so the gap at the right of the text must
        // be the smaller one. The quantity, column 1, is centred and checked after the loop, with
        // up to three pixels of difference between its two gaps.
        for (int column : {0, 2, 3}) {
            const auto [cell, left, right] = ink(column);
            QVERIFY2(right > left, qPrintable(QString("no text in column %1").arg(column)));
            QVERIFY2(cell.right() - right < left - cell.left(),
                     qPrintable(QString("column %1 is not aligned right").arg(column)));
        }
        const auto [cell, left, right] = ink(1);
        QVERIFY(qAbs((cell.right() - right) - (left - cell.left())) <= 3);
    }

    // A sale of 300,000 by keys alone: Space on a card's plus, the method's key, the amounts
    // typed, Tab to the save button and Return. After the save the next sale starts in cash.
    // The payment box whole, figures and refusals included, at the common window sizes.
    void payment_drawn_whole_data() { add_payment_pictures(); }
    void payment_drawn_whole() {
        Screen s;
        // Six units at 50,000 make the sale of 300,000.
        s.press("چای", "➕", 6);
        check_payment_drawn_whole(s.env, s.page, "quick_invoice_page_payment");
    }

    void payment_refusal_keeps_the_lines() {
        Screen s;
        s.press("چای", "➕", 6);
        test_support::show_active(s.page);
        // The 300000 typed is the whole of the total, which is too much for the card part of a
        // split payment. The refusal stores neither invoice nor payment rows and leaves both the
        // lines and the chosen method in place.
        pay_by_keyboard(s.page, 3, "300000", "");
        click(s.page, "✅ ثبت فاکتور");
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().text, sales::kCardAmountTooLarge);
        QCOMPARE(s.env.count("invoices"), qint64(0));
        QCOMPARE(s.env.count("invoice_payments"), qint64(0));
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        QVERIFY(payment_choice(s.page, "ترکیبی")->isChecked());
    }

    void paid_by_keyboard_data() { add_keyboard_payments(); }
    void paid_by_keyboard() {
        QFETCH(QStringList, rows);
        Screen s;
        // Set before the sale is saved, so that the payment rows carry it; the query below
        // collects the distinct tills and must find this one alone.
        s.env.session.till = 5;  // a till of a server
        test_support::show_active(s.page);
        QPushButton* plus = button(s.card_named("چای"), "➕");
        // The plus button gets the focus as if reached by Tab, and six presses of Space make the
        // 300,000 that the payment rows are written for.
        plus->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6; ++i) QTest::keyClick(plus, Qt::Key_Space);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        pay_fetched_by_keyboard(s.env, s.page, button(s.page, "✅ ثبت فاکتور"));
        // Space goes to whichever widget has the focus, so the sale is stored only if the keys
        // before it really led to the save button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(stored_payment_rows(s.env), rows);
        QCOMPARE(
            s.env
                .value(s.env.engine_says(
                    "SELECT group_concat(DISTINCT till) FROM invoice_payments",
                    "SELECT string_agg(DISTINCT CAST(till AS text), ',') FROM invoice_payments"))
                .toString(),
            QString("5"));
        QCOMPARE(s.env.dialogs.shown().size(), 2);
        // The clearing is waited for instead of being checked at once. The payment box must then
        // be back to cash with both entries empty, or amounts of this sale would carry over into
        // the next.
        QTRY_COMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(payment_choice(s.page, "نقدی")->isChecked());
        QCOMPARE(received_entry(s.page)->text(), QString());
        QCOMPARE(card_amount_entry(s.page)->text(), QString());
    }

    void keyboard_runs_right_to_left_and_marks_the_focused_card_button() {
        Screen s;
        QWidget* back = button(s.page, "← بازگشت به منوی اصلی");
        const QList<ProductCard*> cards = s.all_cards();  // from the left
        // The order Tab must follow from the back button: the invoice side first, then the search,
        // then plus and minus of each card from the left. With three cards that makes 7 + 6 = 13
        // stops.
        QList<QWidget*> expected = {s.customer,
                                    s.tree,
                                    sales_test::payment_choice(s.page, "نقدی"),
                                    sales_test::received_entry(s.page),
                                    button(s.page, "✅ ثبت فاکتور"),
                                    button(s.page, "🗑️ پاک کردن"),
                                    s.search};
        for (ProductCard* card : cards) expected << button(card, "➕") << button(card, "➖");
        const QList<QWidget*> visited = test_support::tab_sequence(back, expected.size());
        // The names are compared first because a difference there reads clearly in the report; the
        // comparison of pointers after it makes sure they are the very same widgets.
        QCOMPARE(test_support::names_of(visited), test_support::names_of(expected));
        QCOMPARE(visited, expected);

        // Space on the focused plus adds a unit; the focused button wears a dark frame.
        QPushButton* plus = button(cards[0], "➕");
        QPushButton* minus = button(cards[0], "➖");
        plus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(plus, Qt::Key_Space);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        const QImage focused = plus->grab().toImage();
        const QImage resting = minus->grab().toImage();
        const QColor frame(ui::colors::kDarkSlate);
        // The frame is looked for in the middle of the left and top edges, away from the corners,
        // and must be missing from the unfocused minus button. A contrast above 1.5 against the
        // green keeps it noticeable.
        QCOMPARE(focused.pixelColor(0, focused.height() / 2), frame);
        QCOMPARE(focused.pixelColor(focused.width() / 2, 0), frame);
        QVERIFY(resting.pixelColor(0, resting.height() / 2) != frame);
        QVERIFY(test_support::contrast_ratio(focused.pixelColor(0, focused.height() / 2),
                                             QColor(ui::colors::kDarkGreen)) > 1.5);
    }

    void card_names_whole_after_every_refill() {
        Screen s({{"اسموتی توت فرنگی", 95000.0},
                  {"قهوه اسپرسو", 70000.0},
                  {"کیک شکلاتی", 85000.0},
                  {"چای", 30000.0}});
        // Checks the cards as they stand after a step, with the step's name in the message. A name
        // of up to ten characters, such as کیک شکلاتی with exactly ten, must keep to one line;
        // only longer ones may take two or more.
        const auto all_names_whole = [&](const char* step) {
            for (ProductCard* card : s.all_cards()) {
                auto* name = card->findChild<QLabel*>("name_label");
                QVERIFY2(test_support::label_shows_whole_text(name),
                         qPrintable(QString("%1: %2").arg(step, name->text())));
                // No room kept for lines the name does not have.
                QVERIFY2(name->height() < 2 * QFontMetrics(name->font()).lineSpacing() ||
                             name->text().size() > 10,
                         qPrintable(QString("%1: %2").arg(step, name->text())));
                QVERIFY2(test_support::inside_parents(name, card), step);
            }
        };
        all_names_whole("built");
        // Three of the four names contain this letter and قهوه اسپرسو does not, so the cards are
        // filled again with other products and the heights of the names must be worked out anew.
        s.type_search("ی");
        all_names_whole("search");
        QVERIFY(!test_support::save_screenshot(s.card_named("اسموتی توت فرنگی"),
                                               "quick_invoice_card_after_search")
                     .isEmpty());
        s.press("اسموتی توت فرنگی", "➕");
        all_names_whole("plus");
        s.press("اسموتی توت فرنگی", "➖");
        all_names_whole("minus");
        s.type_search("");
        // The cards take their width from the area on show, so a narrower and then a wider window
        // makes the names wrap differently each time.
        s.env.main_window().resize(1024, 700);
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        all_names_whole("narrow window");
        s.env.main_window().resize(1366, 768);
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        all_names_whole("wide window");
        QVERIFY(!test_support::save_screenshot(s.canvas, "quick_invoice_cards").isEmpty());
    }

    void every_text_whole_at_common_sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void every_text_whole_at_common_sizes() {
        QFETCH(QSize, size);
        Screen s({{"اسموتی توت فرنگی", 145000.0},
                  {"قهوه اسپرسو", 25000.0},
                  {"کیک شکلاتی", 85000.0},
                  {"چای", 30000.0}});
        QMainWindow& window = s.env.main_window();
        window.resize(size);
        // The quantities are chosen for wide figures: 12 × 145,000 makes a line of 1,740,000, and
        // the three lines total 1,900,000.
        s.press("اسموتی توت فرنگی", "➕", 12);
        s.press("قهوه اسپرسو", "➕", 3);
        s.press("کیک شکلاتی", "➕");
        QVERIFY(test_support::wait_until_drawn_steady(&window));
        const QString name =
            QString("quick_invoice_page_%1x%2").arg(size.width()).arg(size.height());
        QVERIFY(!test_support::save_screenshot(&window, name).isEmpty());
        // A window cannot be made smaller than its contents allow, so a layout that needs more
        // room shows up here as a size other than the one asked for.
        QCOMPARE(window.size(), size);
        // The limits are the smallest width and height among the rows, so a page that has outgrown
        // 1024x700 fails in every row, not only in the smallest.
        QVERIFY2(
            window.minimumSizeHint().width() <= 1024 && window.minimumSizeHint().height() <= 700,
            qPrintable(QDebug::toString(window.minimumSizeHint())));
        QCOMPARE(cut_cell(s.tree), QString());
        QCOMPARE(test_support::first_cut_text(s.page), QString());
        QVERIFY(test_support::inside_parents(s.customer, s.page));
        QVERIFY(test_support::inside_parents(s.total, s.page));
        // The products keep the larger share.
        QVERIFY(s.canvas->width() > s.tree->width());
    }

    void layout_matches_the_picture() {
        Screen s;
        s.env.main_window().resize(1366, 768);
        s.press("کیک", "➕", 2);
        s.press("چای", "➕");
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        QWidget* products = s.canvas;
        test_support::save_screenshot(&s.env.main_window(), "quick_invoice_page");
        const int products_x = products->mapTo(s.page, QPoint()).x();
        const int invoice_x = s.tree->mapTo(s.page, QPoint()).x();
        QVERIFY(products_x < invoice_x);  // products panel at the left
        // With the wide window the products get more than twice the width of the invoice table;
        // the test of common sizes asks only that they be the wider part.
        QVERIFY(products->width() > 2 * s.tree->width());
        // The product area's scroll bar is at its right side.
        QVERIFY(s.canvas->verticalScrollBar()->mapTo(s.canvas, QPoint()).x() >
                s.canvas->viewport()->mapTo(s.canvas, QPoint()).x());
        const QHeaderView* header = s.tree->header();
        QVERIFY(header->sectionViewportPosition(0) < header->sectionViewportPosition(3));
        // Too narrow for 150 + 60 + 90 + 90 px: every column narrows in proportion.
        int sum = 0;
        // The four widths ask for 390 pixels together. With only 312 to share, four fifths of
        // that, they would be about 120, 48, 72 and 72, so the order of sizes checked below holds
        // at any scale: name, then price and line total alike, then quantity.
        for (int c = 0; c < 4; ++c) sum += header->sectionSize(c);
        QVERIFY(sum <= s.tree->viewport()->width());
        QVERIFY(header->sectionSize(0) > header->sectionSize(2));
        QCOMPARE(header->sectionSize(2), header->sectionSize(3));
        QVERIFY(header->sectionSize(2) > header->sectionSize(1));
        QVERIFY(
            !test_support::save_screenshot(&s.env.main_window(), "quick_invoice_page").isEmpty());
    }
};

// Provides main() with a QApplication, which the widgets need before any of them is built, and
// runs the slots of the class.
QTEST_MAIN(TestQuickInvoicePage)
#include "tst_quick_invoice_page.moc"
