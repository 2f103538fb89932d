// SPDX-License-Identifier: GPL-3.0-or-later
// The user management screen.
#include "administration/users_page.h"

#include "store/local_time.h"
#include "store/sql.h"
#include "ui/keyboard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace administration {
namespace {

// Builds the screen that lists the accounts, with controls to add one, set a password or delete
// one. Each of those handlers runs its body in guarded, passes the session's current user to
// m_accounts and shows the refusal it gets back or a success message. The table is display and
// source at once: the id and name of the chosen user are read back from the cells of its row.
// Adding and deleting reload the table, while a password change alters nothing it shows. The order
// of Column fixes the header labels, widths and cell indexes, so kColumnCount must stay last.
enum Column { kId, kUsername, kRole, kCreatedDate, kColumnCount };

const QString kSelectUser = QStringLiteral("لطفا یک کاربر را انتخاب کنید");

QFont arial(int points, bool bold) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

}  // namespace

UsersPage::UsersPage(ui::Context& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_accounts(context.db) {
    setObjectName(QStringLiteral("users_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("مدیریت کاربران"));
    title->setObjectName(QStringLiteral("title_label"));
    title->setFont(arial(16, true));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(title);
    layout->addWidget(create_add_row());
    // The stretch factor of 1 gives the table the spare height, while the title and the two rows
    // keep their own.
    layout->addWidget(create_table(), 1);
    layout->addWidget(create_button_row());
    // Must follow create_table, because load_users fills m_tree, which is null until then; the
    // focus call below needs create_add_row in the same way.
    load_users();
    ui::focus_when_first_shown(m_username_entry);
}

QWidget* UsersPage::create_add_row() {
    auto* area = new QWidget;
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(20, 10, 20, 10);
    auto* frame = new QFrame;
    outer->addWidget(frame);
    QHBoxLayout* row = ui::left_to_right_row(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);

    const QFont& font = m_context.fonts.farsi_font;
    m_username_entry = ui::create_entry(QStringLiteral("new_username_entry"), font, 20);
    m_password_entry = ui::create_entry(QStringLiteral("new_password_entry"), font, 20);
    m_password_entry->setEchoMode(QLineEdit::Password);
    m_is_admin_check = new QCheckBox(QStringLiteral("دسترسی مدیر"));
    m_is_admin_check->setObjectName(QStringLiteral("is_admin_check"));
    row->addWidget(new QLabel(QStringLiteral("نام کاربری:")));
    row->addWidget(m_username_entry);
    row->addWidget(new QLabel(QStringLiteral("رمز عبور:")));
    row->addWidget(m_password_entry);
    row->addWidget(m_is_admin_check);
    row->addSpacing(5);
    row->addWidget(make_button(QStringLiteral("افزودن کاربر"), &UsersPage::add_user));
    // Takes up the spare width, so the labels, entries and button stay together at the start of
    // the row.
    row->addStretch(1);
    // Return in either entry adds the user, as the button would.
    connect(m_username_entry, &QLineEdit::returnPressed, this, &UsersPage::add_user);
    connect(m_password_entry, &QLineEdit::returnPressed, this, &UsersPage::add_user);
    return area;
}

QWidget* UsersPage::create_table() {
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("users_tree"));
    // The rows have no children, so the expand arrows and the indentation are removed and the tree
    // looks like a plain table.
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(0);
    m_tree->setColumnCount(kColumnCount);
    m_tree->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("نام کاربری"),
                             QStringLiteral("نقش"), QStringLiteral("تاریخ ایجاد")});
    // Several rows can be selected, but the handlers act on one: with the second and fifth rows
    // selected, first_selected gives the second.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = m_tree->header();
    // Otherwise Qt would widen the last column to fill the view and ignore its width of 150.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // The table reads from the left (ID first) and keeps its scroll bar on the right side; its
    // cells still hold Persian text aligned to their right edge.
    ui::show_first_column_at_left(m_tree, ui::ScrollBarSide::Right);
    // In the order of Column: a new column needs a width here and a header label above.
    const int widths[kColumnCount] = {50, 150, 100, 150};
    for (int column = 0; column < kColumnCount; ++column) {
        m_tree->setColumnWidth(column, widths[column]);
    }
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(m_tree);
    return area;
}

QWidget* UsersPage::create_button_row() {
    auto* row = new QWidget;
    QHBoxLayout* layout = ui::left_to_right_row(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(5);
    // This stretch and the one at the end share the spare width equally, which centres the
    // buttons.
    layout->addStretch(1);
    layout->addWidget(make_button(QStringLiteral("بارگذاری مجدد"), &UsersPage::load_users));
    layout->addWidget(
        make_button(QStringLiteral("تغییر رمز عبور"), &UsersPage::change_user_password));
    layout->addWidget(make_button(QStringLiteral("حذف کاربر"), &UsersPage::delete_user));
    auto* back = new QPushButton(QStringLiteral("بازگشت به منوی اصلی"));
    back->setAutoDefault(false);
    // Signal connected to signal: the page only announces the wish, and whoever listens changes
    // the screen.
    connect(back, &QPushButton::clicked, this, &UsersPage::main_menu_requested);
    layout->addWidget(back);
    layout->addStretch(1);
    return row;
}

// The button has no parent yet; the caller must add it to a layout, which gives it one. `slot`
// takes no argument, so Qt drops the checked flag that clicked carries.
QPushButton* UsersPage::make_button(const QString& text, void (UsersPage::*slot)()) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

// SqlError gives its message through text(), other standard exceptions through what(), read as
// UTF-8. Anything not derived from std::exception still passes through to the caller.
void UsersPage::guarded(const QString& lead, const std::function<void()>& body) {
    try {
        body();
    } catch (const store::SqlError& failure) {
        m_context.dialogs.error(ui::kErrorTitle, lead + QStringLiteral(": ") + failure.text());
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                lead + QStringLiteral(": ") + QString::fromUtf8(failure.what()));
    }
}

// Returns void, so a handler can show the text and end in one statement, `return
// show_refusal(...)`.
void UsersPage::show_refusal(const QString& text) {
    m_context.dialogs.error(ui::kErrorTitle, text);
}

void UsersPage::load_users() {
    guarded(QStringLiteral("خطا در بارگذاری کاربران"), [&] {
        // Fetched before the clear, so that when the query throws the table keeps the rows it had.
        const QList<UserRow> rows = m_accounts.list();
        m_tree->clear();
        for (const UserRow& row : rows) {
            // Passing the tree to the constructor appends the item as the last row and makes the
            // tree its owner, so the rows keep the id order of the list.
            auto* item = new QTreeWidgetItem(m_tree);
            // The handlers turn this text back into a number, so it must stay plain digits: 12 is
            // stored as "12" and read again as 12.
            item->setText(kId, QString::number(row.id));
            item->setText(kUsername, row.username);
            item->setText(kRole,
                          row.is_admin ? QStringLiteral("مدیر") : QStringLiteral("کاربر عادی"));
            item->setText(kCreatedDate, store::to_local_jalali(row.created_date));
            for (int column = 0; column < kColumnCount; ++column) {
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    });
}

// Walks the rows from the top, so the order in which they were clicked does not matter. Gives null
// when nothing is selected. The pointer is good only until the next load_users, which deletes the
// items.
QTreeWidgetItem* UsersPage::first_selected() const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->isSelected()) return m_tree->topLevelItem(i);
    }
    return nullptr;
}

void UsersPage::add_user() {
    guarded(QStringLiteral("خطا در افزودن کاربر"), [&] {
        const Refusal refusal =
            m_accounts.add(m_username_entry->text(), m_password_entry->text(),
                           m_is_admin_check->isChecked(), m_context.session.current_user);
        // Leaves before the entries are cleared, so what was typed can be corrected and sent
        // again.
        if (refusal) return show_refusal(*refusal);
        m_username_entry->clear();
        m_password_entry->clear();
        // Otherwise a tick left from this account would make the next one an administrator too.
        m_is_admin_check->setChecked(false);
        // load_users has its own guard: a failed reload is reported there and does not come back
        // here as a failure to add.
        load_users();
        m_context.dialogs.information(ui::kSuccessTitle,
                                      QStringLiteral("کاربر با موفقیت افزوده شد"));
        // Ready for the next user: the next name is typed in the open, not in the masked entry.
        m_username_entry->setFocus();
    });
}

void UsersPage::change_user_password() {
    guarded(QStringLiteral("خطا در تغییر رمز عبور"), [&] {
        QTreeWidgetItem* item = first_selected();
        if (!item) return show_refusal(kSelectUser);
        // The id and name are copied out before the prompt opens, so no later step needs the item.
        const qint64 id = item->text(kId).toLongLong();
        const QString username = item->text(kUsername);
        const auto& acting = m_context.session.current_user;
        if (const Refusal refusal = m_accounts.check_can_set_password(id, acting)) {
            return show_refusal(*refusal);
        }
        const std::optional<QString> password = m_context.dialogs.masked_prompt(
            QStringLiteral("تغییر رمز عبور"),
            QStringLiteral("رمز عبور جدید برای کاربر '%1':").arg(username));
        // A cancelled prompt and an empty answer both end here without a message, so set_password
        // is not called with an empty password from this screen.
        if (!password || password->isEmpty()) return;
        // Checks again, because the account or the rights of the acting user may have changed
        // while the prompt was open.
        if (const Refusal refusal = m_accounts.set_password(id, *password, acting)) {
            return show_refusal(*refusal);
        }
        m_context.dialogs.information(ui::kSuccessTitle,
                                      QStringLiteral("رمز عبور با موفقیت تغییر یافت"));
    });
}

void UsersPage::delete_user() {
    guarded(QStringLiteral("خطا در حذف کاربر"), [&] {
        QTreeWidgetItem* item = first_selected();
        if (!item) return show_refusal(kSelectUser);
        const qint64 id = item->text(kId).toLongLong();
        const QString username = item->text(kUsername);
        const auto& acting = m_context.session.current_user;
        // `username` is the text in the table, which may be out of date; remove repeats the check
        // with the stored name.
        if (const Refusal refusal = m_accounts.check_can_delete(id, username, acting)) {
            return show_refusal(*refusal);
        }
        // No is the default answer, so confirming the dialog without choosing deletes nothing.
        if (!m_context.dialogs.ask_yes_no(
                QStringLiteral("تأیید حذف"),
                QStringLiteral("آیا از حذف کاربر '%1' مطمئنید؟").arg(username),
                ui::DefaultAnswer::No)) {
            return;
        }
        if (const Refusal refusal = m_accounts.remove(id, acting)) return show_refusal(*refusal);
        // Deletes every item in the table, `item` included, so it must not be used after this
        // call.
        load_users();
        m_context.dialogs.information(ui::kSuccessTitle, QStringLiteral("کاربر با موفقیت حذف شد"));
    });
}

}  // namespace administration
