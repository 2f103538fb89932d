// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day screen.
#include "shift/day_close_page.h"

#include "printing/print_dialog.h"
#include "shift/close_receipt.h"
#include "shift/close_workbook.h"
#include "shift/shift_texts.h"
#include "store/background_query.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "store/typed_number.h"
#include "ui/bidi_text.h"
#include "ui/excel_file.h"
#include "ui/keyboard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "workbook/workbook_error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace shift {
namespace {

// Shows the open shift of a till, sets its expected cash against the cash counted, and closes,
// prints or exports it. A background read fills m_figures; show_figures puts them on the labels
// and lists, and update_expected works out the difference, then and on typing. The close, the
// interim report and an export with no close written yet take the entries through typed_input. A
// close reads the shift afresh instead of using the figures on show, stays in m_last_close, and is
// followed by a new read. Reads and closes share m_run, and m_busy holds the button actions back
// meanwhile.
const QString kReadFailure = QStringLiteral("خطا در خواندن ارقام صندوق: ");
const QString kCloseFailure = QStringLiteral("خطا در بستن صندوق: ");
const QString kExportFailure = QStringLiteral("خطا در ایجاد فایل Excel: ");

QString amount_text(double amount) {
    return ui::isolate_auto(store::group_whole(amount) + QStringLiteral(" تومان"));
}

// A typed amount in whole tomans, with or without group separators; nothing for an empty text.
// False in `ok` for a text that is no such amount.
std::optional<double> typed_amount(const QString& text, bool& ok) {
    QString plain = text;
    // Drops the Latin comma and the Arabic thousands separator (U+066C), so "1,250,000" is parsed
    // as 1250000.
    plain.remove(QLatin1Char(',')).remove(QChar(0x066C));
    // Set anew on every call, so a flag shared by two calls tells only of the last one.
    ok = true;
    // An empty entry gives nothing but leaves `ok` true, while a malformed one gives nothing with
    // `ok` false; callers need both to tell them apart. A text of separators alone counts as
    // empty.
    if (plain.trimmed().isEmpty()) return std::nullopt;
    const std::optional<qint64> value = store::parse_typed_whole(plain, store::Sign::Refused);
    ok = value.has_value();
    if (!value) return std::nullopt;
    // The conversion is exact for the amount entries: their 15 characters hold at most
    // 999999999999999, which is below 2^53.
    return static_cast<double>(*value);
}

// A read-only table of the screen, its first column at the left as in the program's tables.
QTreeWidget* list_tree(const QString& name, const QList<ui::TableColumn>& columns) {
    auto* tree = new QTreeWidget;
    tree->setObjectName(name);
    ui::set_table_columns(tree, columns);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    // Without focus the list is skipped by Tab, which goes on through the entries and buttons.
    tree->setFocusPolicy(Qt::NoFocus);
    return tree;
}

QGroupBox* boxed(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(content);
    return box;
}

}  // namespace

// The rows are built before the first read is started: reload_figures needs m_till for the till
// and m_buttons to disable, and its outcome is written to the labels and lists.
DayClosePage::DayClosePage(ui::Context& context, printing::Printers& printers, QWidget* parent)
    : QWidget(parent), m_context(context), m_printers(printers) {
    setObjectName(QStringLiteral("day_close_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(12);
    layout->addWidget(ui::create_title_row(kDayCloseTitle, context.fonts.farsi_font_large,
                                           [this] { Q_EMIT main_menu_requested(); }));
    layout->addWidget(create_till_row());
    auto* columns = new QHBoxLayout;
    columns->setSpacing(15);
    // Right to left: the figures stand at the right, the lists beside them.
    columns->addWidget(create_figures_box(), 3);
    columns->addWidget(create_lists(), 2);
    layout->addLayout(columns, 1);
    layout->addWidget(create_button_row());
    // What the cashier types first is the cash counted.
    ui::focus_when_first_shown(m_counted);
    reload_figures();
}

// The callbacks of a run hold `this`, so a run still going is cancelled with the page. m_run is
// null when nothing runs, since each callback resets it.
DayClosePage::~DayClosePage() {
    if (m_run) m_run->cancel();
}

QWidget* DayClosePage::create_till_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("صندوق:"));
    label->setFont(m_context.fonts.farsi_font);
    m_till = new QComboBox;
    m_till->setObjectName(QStringLiteral("till_combo"));
    label->setBuddy(m_till);
    layout->addWidget(label);
    layout->addWidget(m_till);
    layout->addStretch(1);
    // The session's till alone is the fallback: it stays when nobody is signed in, and when
    // closable_tills throws before the assignment is made.
    QList<int> tills{m_context.session.till};
    try {
        if (m_context.session.current_user)
            tills = closable_tills(m_context.db, *m_context.session.current_user,
                                   m_context.session.till);
    } catch (const store::SqlError&) {
        // The session's own till stays closable.
    }
    // The number is stored as the item's data too, which is where chosen_till reads it back.
    for (const int till : tills) m_till->addItem(QString::number(till), till);
    // If the session's till is not in the list, indexOf gives -1 and no item is current;
    // chosen_till then falls back to the session's till.
    m_till->setCurrentIndex(static_cast<int>(tills.indexOf(m_context.session.till)));
    // One till (a file) needs no choice.
    row->setVisible(tills.size() > 1);
    // Connected only after the items and the index are set. Filling the combo changes its index as
    // well, and would otherwise start a read before the rest of the page is built.
    connect(m_till, &QComboBox::currentIndexChanged, this, &DayClosePage::reload_figures);
    return row;
}

QWidget* DayClosePage::create_figures_box() {
    auto* box = new QGroupBox(QStringLiteral("ارقام این نوبت"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(15, 10, 15, 10);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    const QFont& font = m_context.fonts.farsi_font;
    int row = 0;
    // Puts one label and its value on the next grid row. It sets the regular font on both, so a
    // value that needs another font must get it after this call; only entries become the buddy of
    // their label.
    const auto add = [&](const QString& text, QWidget* value) {
        auto* label = new QLabel(text);
        label->setFont(font);
        value->setFont(font);
        if (auto* edit = qobject_cast<QLineEdit*>(value)) label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    // Values stand beside their labels, at the right end of their column.
    const auto value_label = [](const QString& name) {
        auto* label = new QLabel;
        label->setObjectName(name);
        // AlignAbsolute keeps the right side in a right-to-left layout, where Qt would otherwise
        // mirror AlignRight to the left.
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        return label;
    };
    const auto amount_edit = [](const QString& name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        // Separators count towards the limit: "1,250,000" takes 9 of the 15 characters.
        edit->setMaxLength(15);
        edit->setMaximumWidth(220);
        // Amounts stand at the right end of their entries, where the labels lead the eye.
        edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        return edit;
    };
    add(QStringLiteral("شماره بستن:"), m_number = value_label(QStringLiteral("close_number")));
    add(QStringLiteral("از:"), m_opened_at = value_label(QStringLiteral("opened_at_label")));
    add(QStringLiteral("موجودی اول روز:"), m_float = amount_edit(QStringLiteral("float_edit")));
    add(QStringLiteral("فروش نقدی:"), m_cash_sales = value_label(QStringLiteral("cash_sales")));
    add(QStringLiteral("فروش کارتی:"), m_card_sales = value_label(QStringLiteral("card_sales")));
    add(QStringLiteral("بازگشت نقدی:"),
        m_cash_refunds = value_label(QStringLiteral("cash_refunds")));
    add(QStringLiteral("بازگشت کارتی:"),
        m_card_refunds = value_label(QStringLiteral("card_refunds")));
    add(QStringLiteral("نقد مورد انتظار:"),
        m_expected = value_label(QStringLiteral("expected_cash")));
    add(QStringLiteral("نقد شمارش شده:"), m_counted = amount_edit(QStringLiteral("counted_edit")));
    add(QStringLiteral("اختلاف:"), m_difference = value_label(QStringLiteral("difference_label")));
    add(QStringLiteral("برداشت:"), m_taken_out = amount_edit(QStringLiteral("taken_out_edit")));
    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("note_edit"));
    m_note->setMaxLength(300);
    add(QStringLiteral("یادداشت:"), m_note);
    // Placed by hand instead of through `add`, because it has no label and spans both columns.
    m_notice = value_label(QStringLiteral("counted_as_cash_notice"));
    m_notice->setWordWrap(true);
    m_notice->setFont(font);
    grid->addWidget(m_notice, row++, 0, 1, 2);
    // `row` now names the empty row below the notice; giving it the stretch keeps the rows above
    // together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    // Must follow `add`, which has given both labels the regular font.
    m_difference->setFont(m_context.fonts.farsi_font_bold);
    m_expected->setFont(m_context.fonts.farsi_font_bold);
    // textEdited fires for the user's typing but not for setText or clear, so code that changes
    // these entries has to see to update_expected itself. The amount taken out is not connected,
    // as it enters neither the expected cash nor the difference.
    connect(m_float, &QLineEdit::textEdited, this, &DayClosePage::update_expected);
    connect(m_counted, &QLineEdit::textEdited, this, &DayClosePage::update_expected);
    return box;
}

QWidget* DayClosePage::create_lists() {
    auto* lists = new QWidget;
    auto* layout = new QVBoxLayout(lists);
    layout->setContentsMargins(0, 0, 0, 0);
    // show_figures fills its rows by position, so a change to the order of these columns, or of
    // those of m_changes below, must be made there too.
    m_cashiers = list_tree(QStringLiteral("cashier_sales_tree"), {{QStringLiteral("مبلغ"), 140},
                                                                  {QStringLiteral("تعداد"), 70},
                                                                  {QStringLiteral("کاربر"), 140}});
    m_changes = list_tree(QStringLiteral("shift_changes_tree"), {{QStringLiteral("دلیل"), 120},
                                                                 {QStringLiteral("صندوق"), 130},
                                                                 {QStringLiteral("فاکتور"), 110},
                                                                 {QStringLiteral("نوع"), 60}});
    layout->addWidget(boxed(QStringLiteral("فروش به تفکیک کاربر"), m_cashiers), 1);
    layout->addWidget(boxed(QStringLiteral("ویرایش و بازگشت این نوبت"), m_changes), 1);
    return lists;
}

QWidget* DayClosePage::create_button_row() {
    auto* close = ui::connected_button(QStringLiteral("بستن"), this, &DayClosePage::close_day);
    close->setObjectName(QStringLiteral("close_day_button"));
    auto* interim =
        ui::connected_button(kInterimReportText, this, &DayClosePage::print_interim_report);
    interim->setObjectName(QStringLiteral("interim_report_button"));
    auto* excel =
        ui::connected_button(QStringLiteral("📊 خروجی Excel"), this, &DayClosePage::export_to_excel);
    // set_busy switches exactly the buttons of this list; a new button that must wait for the
    // worker has to be added here.
    m_buttons = {close, interim, excel};
    return ui::centred_button_row({close, interim, excel});
}

// The combo's data is invalid when no item is current, and the session's till then stands in.
int DayClosePage::chosen_till() const {
    const QVariant till = m_till->currentData();
    return till.isValid() ? till.toInt() : m_context.session.till;
}

// Disabling the buttons is not enough by itself: close_day, print_interim_report and
// export_to_excel are public slots, so they test m_busy as well.
void DayClosePage::set_busy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : m_buttons) button->setEnabled(!busy);
}

void DayClosePage::reload_figures() {
    // The till can be changed while a read is going, so the run for the earlier choice is
    // cancelled before m_run is replaced.
    if (m_run) m_run->cancel();
    set_busy(true);
    // Read here and captured by value, because widgets may be touched only on the GUI thread. The
    // work likewise uses the connection handed to it, as a QSqlDatabase belongs to the thread that
    // opened it.
    const int till = chosen_till();
    m_run = store::run_in_background<ShiftFigures>(
        this, m_context.db, [till](const QSqlDatabase& db) { return read_open_shift(db, till); },
        [this](const store::Outcome<ShiftFigures>& outcome) {
            m_run.reset();
            set_busy(false);
            if (outcome.value) {
                m_figures = *outcome.value;
                show_figures();
            } else {
                // After a failed read m_figures and the labels keep what they held before;
                // work_finished is emitted all the same.
                m_context.dialogs.error(ui::kErrorTitle, kReadFailure + outcome.error);
            }
            Q_EMIT work_finished();
        });
}

void DayClosePage::show_figures() {
    m_number->setText(ui::isolate_auto(QString::number(m_figures.number)));
    m_opened_at->setText(m_figures.opened_at.isEmpty()
                             ? QStringLiteral("-")
                             : ui::isolate_auto(jalali_moment(m_figures.opened_at)));
    // Each successful read overwrites the float entry with the default, including anything typed
    // there; the counted cash, the amount taken out and the note are left alone.
    m_float->setText(store::group_whole(m_figures.opening_float));
    m_cash_sales->setText(amount_text(m_figures.sales.cash));
    m_card_sales->setText(amount_text(m_figures.sales.card));
    m_cash_refunds->setText(amount_text(m_figures.refunds.cash));
    m_card_refunds->setText(amount_text(m_figures.refunds.card));
    m_notice->setText(
        m_figures.counted_as_cash == 0
            ? QString()
            : QStringLiteral(
                  "%1 فاکتور بدون پرداخت ثبت‌شده یا با پرداخت "
                  "ناهمخوان، با مبلغ کل نقدی حساب شده است.")
                  .arg(m_figures.counted_as_cash));
    m_notice->setVisible(m_figures.counted_as_cash > 0);
    QList<QStringList> cashiers;
    for (const CashierSales& cashier : m_figures.cashiers) {
        cashiers.append({ui::isolate_auto(store::group_whole(cashier.amount)),
                         QString::number(cashier.invoice_count),
                         ui::isolate_auto(cashier.username)});
    }
    ui::fill_rows(m_cashiers, cashiers);
    QList<QStringList> changes;
    for (const RecordedChange& change : m_figures.changes) {
        changes.append({change.reason, drawer_text(change.drawer),
                        ui::isolate_auto(change.invoice_number), change_kind_text(change.kind)});
    }
    ui::fill_rows(m_changes, changes);
    // Needed here because setText on the float entry does not emit textEdited, and the typed count
    // must be compared with the new figures.
    update_expected();
}

void DayClosePage::update_expected() {
    bool ok = true;
    const double opening = typed_amount(m_float->text(), ok).value_or(m_figures.opening_float);
    // An empty or malformed float falls back to the default without a message, as this runs at
    // each keystroke. With a float of 500,000, cash sales of 2,000,000 and cash refunds of
    // 150,000, the expected cash is 2,350,000.
    const double expected = m_figures.expected_cash(ok ? opening : m_figures.opening_float);
    m_expected->setText(amount_text(expected));
    const std::optional<double> counted = typed_amount(m_counted->text(), ok);
    if (!counted || !ok) {
        m_difference->setText(QStringLiteral("-"));
        // Clears the colour left by an earlier difference, so the dash is not drawn in it.
        m_difference->setStyleSheet(QString());
        return;
    }
    // Counted less expected, as in DayClose: 2,300,000 counted against 2,350,000 gives -50,000.
    // The word then carries the sign, so the amount beside it is shown as 50,000.
    const double difference = *counted - expected;
    const QString word = difference_word(difference);
    m_difference->setText(word.isEmpty()
                              ? QStringLiteral("0")
                              : word + QLatin1Char(' ') + amount_text(std::abs(difference)));
    const QString colour = difference_colour(difference);
    m_difference->setStyleSheet(colour.isEmpty() ? QString()
                                                 : QStringLiteral("color: %1;").arg(colour));
}

std::optional<CloseInput> DayClosePage::typed_input(bool counted_required) {
    CloseInput input;
    input.till = chosen_till();
    // One flag for each entry, since typed_amount overwrites its flag and a shared one would lose
    // an earlier failure.
    bool ok_float = true;
    bool ok_counted = true;
    bool ok_taken = true;
    // Stays unset when the entry is empty, which leaves the choice of the default to the code that
    // takes the input.
    input.opening_float = typed_amount(m_float->text(), ok_float);
    const std::optional<double> counted = typed_amount(m_counted->text(), ok_counted);
    input.taken_out = typed_amount(m_taken_out->text(), ok_taken).value_or(0.0);
    // Malformed text is refused before a missing count is looked for, so "12a" as the count brings
    // the message about numbers.
    if (!ok_float || !ok_counted || !ok_taken) {
        m_context.dialogs.error(ui::kErrorTitle, kAmountNotNumber);
        return std::nullopt;
    }
    // Only an empty entry is missing; a typed 0 is a count and passes.
    if (!counted && counted_required) {
        m_context.dialogs.error(ui::kErrorTitle, kCountedMissing);
        m_counted->setFocus();
        return std::nullopt;
    }
    // An interim report or export may go without a count and then works with 0.
    input.counted_cash = counted.value_or(0.0);
    input.note = m_note->text();
    return input;
}

// Works from the figures on show without reading the database; with nobody signed in, a default
// CurrentUser takes the user's place.
DayClose DayClosePage::preview(const CloseInput& input) const {
    return preview_close(m_figures, input,
                         m_context.session.current_user.value_or(store::CurrentUser{}),
                         m_context.clock);
}

void DayClosePage::close_day() {
    if (m_busy) return;
    const std::optional<CloseInput> input = typed_input(true);
    if (!input) return;
    set_busy(true);
    using Result = std::variant<QString, WrittenClose>;
    // The user and the till are copied for the worker, but the clock is captured by reference and
    // so has to outlive the run.
    const std::optional<store::CurrentUser> user = m_context.session.current_user;
    const int session_till = m_context.session.till;
    const store::Clock& clock = m_context.clock;
    m_run = store::run_in_background<Result>(
        this, m_context.db,
        [user, session_till, &clock, input = *input](const QSqlDatabase& db) {
            return close_shift(db, user, session_till, clock, input);
        },
        [this](const store::Outcome<Result>& outcome) {
            m_run.reset();
            set_busy(false);
            // Three outcomes: no value is a failure, a QString is a refusal, and a WrittenClose is
            // success. After the first two the entries keep what was typed, so the user can try
            // again.
            if (!outcome.value) {
                m_context.dialogs.error(ui::kErrorTitle, kCloseFailure + outcome.error);
            } else if (const auto* refusal = std::get_if<QString>(&*outcome.value)) {
                m_context.dialogs.error(ui::kErrorTitle, *refusal);
            } else {
                // Kept together with the figures the close was made from, since m_figures still
                // holds the earlier read, which may differ. The receipt below and a later export
                // use this copy.
                m_last_close = std::get<WrittenClose>(*outcome.value);
                const DayClose& close = m_last_close->close;
                m_context.dialogs.information(
                    ui::kSuccessTitle,
                    QStringLiteral("صندوق با موفقیت بسته شد (شماره %1)").arg(close.number));
                // The typed amounts and the note belong to the closed shift; the float is not
                // cleared because the read below replaces it.
                m_counted->clear();
                m_taken_out->clear();
                m_note->clear();
                printing::show_print_dialog(
                    m_context, m_printers,
                    close_receipt_text(CloseReceiptKind::Close, close, m_last_close->figures,
                                       m_context.session.cafe_settings),
                    close_document_name(CloseReceiptKind::Close, close));
                reload_figures();
                // reload_figures ends with work_finished itself, so returning here avoids
                // announcing the end before the new figures are shown.
                return;
            }
            Q_EMIT work_finished();
        });
}

// Writes nothing: the receipt is made from the figures on show and the current entries, and the
// count may be left empty.
void DayClosePage::print_interim_report() {
    if (m_busy) return;
    const std::optional<CloseInput> input = typed_input(false);
    if (!input) return;
    const DayClose close = preview(*input);
    printing::show_print_dialog(m_context, m_printers,
                                close_receipt_text(CloseReceiptKind::Interim, close, m_figures,
                                                   m_context.session.cafe_settings),
                                close_document_name(CloseReceiptKind::Interim, close));
}

void DayClosePage::export_to_excel() {
    if (m_busy) return;
    // A close written from this page takes precedence over the figures on show; the entries are
    // read only while there is none.
    const bool interim = !m_last_close;
    DayClose close;
    ShiftFigures figures;
    if (m_last_close) {
        close = m_last_close->close;
        figures = m_last_close->figures;
    } else {
        const std::optional<CloseInput> input = typed_input(false);
        if (!input) return;
        close = preview(*input);
        figures = m_figures;
    }
    try {
        const workbook::WorkbookWriter book =
            close_workbook(close, figures, interim, m_context.session.cafe_settings.cafe_name);
        // The lambda refers to `book`, which lives only until the end of this block, so the saving
        // has to happen within this call. An error thrown by building or saving the workbook ends
        // in the catch below.
        ui::save_excel_file(m_context.dialogs,
                            close_workbook_name(close, interim, m_context.clock.now()),
                            [&](const QString& path) { book.save(path); });
    } catch (const workbook::WorkbookError& failure) {
        m_context.dialogs.error(ui::kErrorTitle, kExportFailure + failure.text());
    }
}

}  // namespace shift
