// SPDX-License-Identifier: GPL-3.0-or-later
// The product management screen.
#include "catalog/products_page.h"

#include "ui/screen_layout.h"

#include "catalog/product_edit_dialog.h"
#include "catalog/product_workbook.h"
#include "catalog/products_model.h"
#include "catalog/progress_dialog.h"
#include "ui/bidi_text.h"
#include "ui/excel_file.h"
#include "ui/handler_guard.h"
#include "ui/keyboard.h"
#include "ui/table_columns.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace catalog {
namespace {

constexpr int kColumnCount = ProductsModel::kColumnCount;

const QString kImportTitle = QStringLiteral("نتیجه وارد کردن");

// The failure's own text, English or Persian, shown in its own order inside the Persian message.
QString isolated_failure_text(const std::exception& failure) {
    // what() is read as UTF-8, the encoding in which ImportError stores its text through
    // toStdString().
    return ui::isolate_auto(QString::fromUtf8(failure.what()));
}

// Keeps the screen from taking clicks while long work lets the event loop run: the progress
// dialog blocks the window only once it shows, and a change made before that would run inside
// the import's transaction.
class ScreenBusy {
  public:
    // Disables the screen for the life of the object. The destructor enables it again on a normal
    // return and when an exception unwinds the scope, so keep the scope down to the long call
    // itself.
    explicit ScreenBusy(QWidget* screen) : m_screen(screen) { m_screen->setEnabled(false); }
    ~ScreenBusy() { m_screen->setEnabled(true); }
    ScreenBusy(const ScreenBusy&) = delete;
    ScreenBusy& operator=(const ScreenBusy&) = delete;

  private:
    QWidget* m_screen;
};

}  // namespace

// Builds the rows from top to bottom, then sets the tab order and loads the table. The order
// matters: create_add_form() and create_table() set the entry, model and view pointers that the
// steps after them use.
ProductsPage::ProductsPage(ui::Context& context, std::ostream& diagnostics, QWidget* parent)
    : QWidget(parent), m_context(context), m_diagnostics(diagnostics), m_catalog(context.db) {
    setObjectName(QStringLiteral("products_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);
    QWidget* title_row =
        ui::create_title_row(QStringLiteral("مدیریت محصولات"), m_context.fonts.farsi_font_large,
                             [this] { Q_EMIT main_menu_requested(); });
    title_row->layout()->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(title_row);
    layout->addWidget(create_add_form());
    // The stretch factor gives the table the height left over by the other rows.
    layout->addWidget(create_table(), 1);
    layout->addWidget(create_button_row());

    // The add form reads from the left like the grid it is (name, price, button); the other
    // rows from the right.
    for (QLineEdit* entry : {m_name_entry, m_price_entry}) {
        // Return in either entry does the same as the add button.
        connect(entry, &QLineEdit::returnPressed, this, &ProductsPage::add_product);
    }
    // Buttons are looked up by their caption, so a caption changed where the button is made must
    // be changed in the tab order below too.
    const auto button = [this](const char* text) {
        return ui::find_button(this, QString::fromUtf8(text));
    };
    ui::set_tab_order({button("بازگشت به منوی اصلی"), m_name_entry, m_price_entry,
                       button("افزودن محصول"), m_tree, button("بارگذاری مجدد"),
                       button("ویرایش محصول انتخاب شده"), button("حذف محصول انتخاب شده"),
                       button("📥 وارد کردن از Excel"), button("📤 خروجی به Excel")});
    load_products();
    ui::focus_when_first_shown(m_name_entry);
}

QWidget* ProductsPage::create_add_form() {
    auto* area = new QWidget;
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 10, 0, 10);
    auto* box = new QGroupBox(QStringLiteral("افزودن محصول جدید"));
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(5);

    m_name_entry =
        ui::create_entry(QStringLiteral("product_name_entry"), m_context.fonts.farsi_font, 30);
    m_price_entry =
        ui::create_entry(QStringLiteral("product_price_entry"), m_context.fonts.farsi_font, 15);
    auto* name_label = new QLabel(QStringLiteral("نام محصول:"));
    auto* price_label = new QLabel(QStringLiteral("قیمت (تومان):"));
    for (QLabel* label : {name_label, price_label}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    // The first item of a right-to-left row is at the right, so the cells go in from the
    // button backwards to read, from the left: label, entry, label, entry, button.
    row->addStretch(1);
    row->addSpacing(10);
    row->addWidget(make_button(QStringLiteral("افزودن محصول"), &ProductsPage::add_product));
    row->addSpacing(10);
    row->addWidget(m_price_entry);
    row->addWidget(price_label);
    row->addWidget(m_name_entry);
    row->addWidget(name_label);
    return area;
}

// Creates the model and its view. The page is the model's parent because a view does not own the
// model set on it; the view itself is owned through the layout it is added to.
QWidget* ProductsPage::create_table() {
    m_model = new ProductsModel(m_catalog, this);
    m_tree = new QTreeView;
    m_tree->setObjectName(QStringLiteral("products_tree"));
    m_tree->setRootIsDecorated(false);
    // Every row is one line of text, so the view need not measure each of them.
    m_tree->setUniformRowHeights(true);
    // Set before the column widths, since the header has no sections to resize until a model is
    // there. It also creates the selection model that first_selected() reads.
    m_tree->setModel(m_model);
    // Several rows can be selected at once, yet editing and deleting act on one: the topmost, as
    // first_selected() picks it.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // ID at the left end, the scroll bar on the left side.
    ui::show_first_column_at_left(m_tree);
    // One width for each Column in enum order. A column added to the enum without a width here
    // would compile and get 0.
    const int widths[kColumnCount] = {50, 200, 100, 150, 150};
    for (int column = 0; column < kColumnCount; ++column) {
        m_tree->setColumnWidth(column, widths[column]);
    }
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(m_tree);
    return area;
}

// The stretch at each end keeps the buttons together in the middle of the row.
QWidget* ProductsPage::create_button_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(5);
    layout->addStretch(1);
    // Placed from the right towards the left.
    layout->addWidget(make_button(QStringLiteral("بارگذاری مجدد"), &ProductsPage::load_products));
    layout->addWidget(
        make_button(QStringLiteral("ویرایش محصول انتخاب شده"), &ProductsPage::edit_product));
    auto* remove =
        make_button(QStringLiteral("حذف محصول انتخاب شده"), &ProductsPage::delete_product);
    remove->setObjectName(QStringLiteral("Danger.TButton"));
    layout->addWidget(remove);
    layout->addWidget(make_button(QStringLiteral("📥 وارد کردن از Excel"),
                                  &ProductsPage::import_products_from_excel));
    layout->addWidget(
        make_button(QStringLiteral("📤 خروجی به Excel"), &ProductsPage::export_products_to_excel));
    layout->addStretch(1);
    return row;
}

// The button has no parent yet and gets one from the layout the caller adds it to. The slots take
// no argument, so the checked flag sent by clicked is dropped.
QPushButton* ProductsPage::make_button(const QString& text, void (ProductsPage::*slot)()) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

// Reloading resets the model, which also clears the table's selection and can move products to
// other rows. Handlers that go on working with a product therefore hold its id, not its row.
void ProductsPage::load_products() {
    ui::run_unguarded("load_products", [&] { m_model->reload(); });
}

std::optional<int> ProductsPage::first_selected() const {
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // selectedRows() promises no table order: with row 7 clicked and then row 3 added, 7 may come
    // first, and the minimum still gives 3.
    const auto first = std::min_element(
        rows.begin(), rows.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return first->row();
}

// Goes through the model's data(), so asking for a row whose page is not held reads that page
// first.
QString ProductsPage::cell_text(int row, int column, int role) const {
    return m_model->index(row, column).data(role).toString();
}

// The refusal must hold a text, as it is dereferenced without a test; callers check it first.
void ProductsPage::show_refusal(const Refusal& refusal) {
    m_context.dialogs.error(ui::kErrorTitle, *refusal);
}

// Hands the typed texts over as they are and leaves judging them to the catalogue, which answers
// with a refusal or nothing.
void ProductsPage::add_product() {
    ui::run_unguarded("add_product", [&] {
        const Refusal refusal = m_catalog.add(m_name_entry->text(), m_price_entry->text(),
                                              m_context.session.current_user);
        if (refusal) return show_refusal(refusal);
        // Cleared only after the product is stored, so a refused entry stays in place to be
        // corrected.
        m_name_entry->clear();
        m_price_entry->clear();
        load_products();
        m_context.dialogs.information(ui::kSuccessTitle,
                                      QStringLiteral("محصول با موفقیت افزوده شد"));
        // Ready for the next product.
        m_name_entry->setFocus();
    });
}

// The permission check comes before the dialog is made, so a user who may not edit is told at once
// and not after typing changes.
void ProductsPage::edit_product() {
    ui::run_unguarded("edit_product", [&] {
        const std::optional<int> row = first_selected();
        if (!row) return show_refusal(QStringLiteral("لطفا یک محصول را انتخاب کنید"));
        const qint64 id = m_model->product_id(*row);
        const Refusal refusal = m_catalog.check_can_edit(id, m_context.session.current_user);
        if (refusal) return show_refusal(refusal);
        // The price is taken in its plain form, because the displayed cell carries direction marks
        // that would end up in the text being edited.
        auto* dialog = new ProductEditDialog(
            m_context, id, cell_text(*row, ProductsModel::kName),
            cell_text(*row, ProductsModel::kPrice, ProductsModel::kPlainTextRole));
        // The table is reloaded by the dialog's own signal when a product is saved, so nothing
        // needs to follow open() here.
        connect(dialog, &ProductEditDialog::product_saved, this, &ProductsPage::load_products);
        dialog->open();
    });
}

// Checks the right to delete, asks, then removes. The id and name are both taken from the same row
// before the question, so the product named in it is the one removed.
void ProductsPage::delete_product() {
    ui::run_unguarded("delete_product", [&] {
        const std::optional<int> row = first_selected();
        if (!row) return show_refusal(QStringLiteral("لطفا یک محصول را انتخاب کنید"));
        const qint64 id = m_model->product_id(*row);
        const QString name = cell_text(*row, ProductsModel::kName);
        const Refusal refusal = m_catalog.check_can_delete(id, m_context.session.current_user);
        if (refusal) return show_refusal(refusal);
        if (!m_context.dialogs.ask_yes_no(
                QStringLiteral("تأیید حذف"),
                QStringLiteral("آیا از حذف محصول '%1' مطمئنید؟").arg(name),
                ui::DefaultAnswer::No)) {
            return;
        }
        // The catalogue can still refuse here although check_can_delete() passed. The table is
        // then left as it was, with neither a reload nor a success message.
        const Refusal used = m_catalog.remove(id, m_context.session.current_user);
        if (used) return show_refusal(used);
        load_products();
        m_context.dialogs.information(ui::kSuccessTitle, QStringLiteral("محصول با موفقیت حذف شد"));
    });
}

// Runs in two long passes with a question between them: read the file into a list, ask with the
// number of products found, then write them. An exception from either pass ends in the one error
// message at the bottom.
void ProductsPage::import_products_from_excel() {
    try {
        const auto path = m_context.dialogs.open_file(
            QStringLiteral("انتخاب فایل اکسل"),
            {{QStringLiteral("Excel files"), QStringLiteral("*.xlsx *.xls")},
             {QStringLiteral("All files"), QStringLiteral("*.*")}});
        if (!path) return;
        ProductWorkbook book(m_context.db, m_diagnostics);
        // One progress dialog serves both the reading and the writing pass.
        ProgressDialog progress(m_context.main_window,
                                QStringLiteral("در حال وارد کردن محصولات..."));
        const QString cancelled = QStringLiteral("وارد کردن محصولات لغو شد؛ هیچ محصولی اضافه نشد.");

        // The lambda confines ScreenBusy to the read, so the screen is enabled again before any
        // message or question below is shown, and also before the catch block runs if read()
        // throws.
        const ReadOutcome read = [&] {
            const ScreenBusy busy(this);
            return book.read(*path, progress);
        }();
        // Tested before the empty list, so that a read the user stopped is not reported as a file
        // without data.
        if (read.cancelled) return m_context.dialogs.information(kImportTitle, cancelled);
        if (read.products.isEmpty()) {
            return m_context.dialogs.warning(
                ui::kWarningTitle,
                QStringLiteral("هیچ داده‌ای در فایل اکسل پیدا نشد"));
        }
        if (!m_context.dialogs.ask_yes_no(QStringLiteral("تأیید وارد کردن"),
                                          import_question_text(read.products.size()))) {
            return;
        }
        const auto& user = m_context.session.current_user;
        const ImportOutcome outcome = [&] {
            const ScreenBusy busy(this);
            // Without a current user a null QVariant is passed, and the decision about the account
            // is left to import().
            return book.import(read.products, user ? QVariant(user->id) : QVariant(), progress);
        }();
        // A cancelled import has written nothing, so the table needs no reload.
        if (outcome.cancelled) return m_context.dialogs.information(kImportTitle, cancelled);
        m_context.dialogs.information(kImportTitle, import_result_text(outcome));
        load_products();
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در خواندن فایل اکسل: ") +
                                                     isolated_failure_text(failure));
    }
}

// Exports the whole catalogue, whatever is selected in the table. The workbook is built before a
// file name is asked for, so an empty catalogue brings only the warning and a failure in building
// shows before the user has chosen a place.
void ProductsPage::export_products_to_excel() {
    try {
        const ProductWorkbook book(m_context.db, m_diagnostics);
        const auto writer = book.build_export();
        if (!writer) {
            return m_context.dialogs.warning(
                ui::kWarningTitle, QStringLiteral("هیچ محصولی برای خروجی گرفتن وجود ندارد"));
        }
        // The writer is captured by reference and saves to the path handed to the lambda, so it
        // has to outlive this call.
        ui::save_excel_file(m_context.dialogs,
                            ProductWorkbook::suggested_file_name(m_context.clock.now()),
                            [&](const QString& path) { writer->save(path); });
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در ایجاد فایل Excel: ") +
                                                     isolated_failure_text(failure));
    }
}

}  // namespace catalog
