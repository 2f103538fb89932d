// SPDX-License-Identifier: GPL-3.0-or-later
// The cafe settings screen.
#include "administration/cafe_settings_page.h"

#include "store/sql.h"
#include "ui/bidi_text.h"
#include "ui/screen_layout.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace administration {
namespace {

// The grid reads from the left: labels, then fields. In the right-to-left layout column 0 is
// the rightmost, so it takes the free room and the two columns stand at the left.
constexpr int kRoomColumn = 0;
// Mirroring puts this column to the right of the labels, although its number is lower than theirs.
constexpr int kFieldColumn = 1;
constexpr int kLabelColumn = 2;

// The labels are pushed right and the fields left, so each pair meets at the border between their
// columns. AlignAbsolute stops the right-to-left layout from swapping the two sides.
constexpr Qt::Alignment kLabelAlignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
constexpr Qt::Alignment kFieldAlignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

// Sets the widest the logo path may be shown; a longer path is shortened in show_logo_path().
constexpr int kLogoPathCharacters = 60;

}  // namespace

// The page keeps a reference to the context, which must outlive it, and gives its database handle
// to the rule that saves. Going back to the main menu is only announced by a signal, so whoever
// owns the page does the switching.
CafeSettingsPage::CafeSettingsPage(ui::Context& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_details(context.db) {
    setObjectName(QStringLiteral("cafe_settings_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);
    QWidget* title_row =
        ui::create_title_row(QStringLiteral("تنظیمات کافه"), m_context.fonts.farsi_font_large,
                             [this] { Q_EMIT main_menu_requested(); });
    title_row->layout()->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(title_row);
    layout->addSpacing(10);
    layout->addWidget(create_settings_group());
    layout->addStretch(1);
}

// Runs each time the page is shown, not just once, so typing starts in the name field on every
// visit.
void CafeSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_name_entry->setFocus();
}

// The entries are filled here from the session's settings and not from the database. This happens
// once, while the page is built; a later change to the session does not reach them.
QWidget* CafeSettingsPage::create_settings_group() {
    const store::CafeSettings& settings = m_context.session.cafe_settings;
    auto* group = new QGroupBox(QStringLiteral("تنظیمات عمومی"));
    group->setObjectName(QStringLiteral("settings_group"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(15, 15, 15, 15);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(8);
    // The empty column takes all the spare width, so labels and fields keep to their own size at
    // the left.
    grid->setColumnStretch(kRoomColumn, 1);

    m_name_entry = add_entry_row(grid, 0, QStringLiteral("نام کافه:"),
                                 QStringLiteral("cafe_name_entry"), settings.cafe_name);
    m_address_entry = add_entry_row(grid, 1, QStringLiteral("آدرس:"),
                                    QStringLiteral("cafe_address_entry"), settings.cafe_address);
    m_instagram_entry = add_entry_row(grid, 2, QStringLiteral("آی دی اینستاگرام:"),
                                      QStringLiteral("instagram_id_entry"), settings.instagram_id);
    m_phone_entry = add_entry_row(grid, 3, QStringLiteral("شماره تماس:"),
                                  QStringLiteral("phone_number_entry"), settings.phone_number);

    auto* logo_label = new QLabel(QStringLiteral("لوگو:"));
    grid->addWidget(logo_label, 4, kLabelColumn, kLabelAlignment);
    auto* logo_cell = new QWidget;
    QHBoxLayout* logo_row = ui::left_to_right_row(logo_cell);
    logo_row->setContentsMargins(0, 0, 0, 0);
    logo_row->setSpacing(5);
    m_logo_path_label = new QLabel;
    m_logo_path_label->setObjectName(QStringLiteral("logo_path_label"));
    m_logo_path_label->setMaximumWidth(
        ui::width_in_characters(m_context.fonts.farsi_font, kLogoPathCharacters));
    logo_row->addWidget(m_logo_path_label);
    auto* choose = new QPushButton(QStringLiteral("انتخاب فایل"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &CafeSettingsPage::select_logo);
    logo_row->addWidget(choose);
    grid->addWidget(logo_cell, 4, kFieldColumn, kFieldAlignment);
    // Must follow the creation of the label and the setting of its maximum width, since
    // show_logo_path() shortens the path to that width.
    show_logo_path();

    auto* save = new QPushButton(QStringLiteral("ذخیره تنظیمات"));
    save->setObjectName(QStringLiteral("Accent.TButton"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CafeSettingsPage::save_cafe_settings);
    // The button is centred vertically in its row, so the extra 40 pixels become 20 above and 20
    // below: a button 30 high gets a row of at least 70.
    grid->setRowMinimumHeight(5, save->sizeHint().height() + 40);
    grid->addWidget(save, 5, kFieldColumn, kFieldAlignment);
    return group;
}

// Adds a label and its entry to one grid row and returns the entry, which the caller keeps to read
// its text when saving. The grid's group box becomes the parent of both.
QLineEdit* CafeSettingsPage::add_entry_row(QGridLayout* grid, int row, const QString& label,
                                           const QString& object_name, const QString& text) {
    auto* label_widget = new QLabel(label);
    grid->addWidget(label_widget, row, kLabelColumn, kLabelAlignment);
    QLineEdit* entry = ui::create_entry(object_name, m_context.fonts.farsi_font, 30, text);
    // Return in an entry saves, as the button would.
    connect(entry, &QLineEdit::returnPressed, this, &CafeSettingsPage::save_cafe_settings);
    grid->addWidget(entry, row, kFieldColumn, kFieldAlignment);
    return entry;
}

// Refreshes the label from the session's path and must be called after each change to it.
void CafeSettingsPage::show_logo_path() {
    const QString& path = m_context.session.cafe_settings.logo_path;
    if (path.isEmpty()) {
        m_logo_path_label->setText(kNoLogoChosen);
        // Clears the tip as well, or the path shown earlier would still appear under the pointer.
        m_logo_path_label->setToolTip(QString());
        return;
    }
    // A long path keeps the screen's width: its middle gives way, the whole path is the tip.
    const QFontMetrics metrics(m_logo_path_label->font());
    const QString shown =
        metrics.elidedText(path, Qt::ElideMiddle, m_logo_path_label->maximumWidth() - 8);
    // A path is a left-to-right run inside Persian text.
    m_logo_path_label->setText(ui::left_to_right(shown));
    m_logo_path_label->setToolTip(path);
}

void CafeSettingsPage::select_logo() {
    const std::optional<QString> path = m_context.dialogs.open_file(
        QStringLiteral("انتخاب لوگو"),
        {ui::FileFilter{QStringLiteral("Image files"),
                        QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp")}});
    // No path means the choice was cancelled; the logo chosen before stays.
    if (!path) return;
    // The choice goes into the session at once, ahead of any save. save_cafe_settings() reads it
    // from there, because the label may hold only a shortened form.
    m_context.session.cafe_settings.logo_path = *path;
    show_logo_path();
}

// Collects the values in a local copy and hands them to CafeDetails::save() with the current user.
// A refusal or an error is shown and ends the method early, with the entries left as typed, so the
// user can correct them and try again.
void CafeSettingsPage::save_cafe_settings() {
    store::CafeSettings settings;
    settings.cafe_name = m_name_entry->text();
    settings.cafe_address = m_address_entry->text();
    settings.instagram_id = m_instagram_entry->text();
    settings.phone_number = m_phone_entry->text();
    settings.logo_path = m_context.session.cafe_settings.logo_path;
    try {
        // A Refusal that holds a text means nothing was saved: an empty cafe name, for example,
        // brings back kMissingCafeName, which is shown as it is.
        if (const Refusal refusal = m_details.save(settings, m_context.session.current_user)) {
            m_context.dialogs.error(ui::kErrorTitle, *refusal);
            return;
        }
    } catch (const store::SqlError& failure) {
        // Handlers are tried in order, so this one stays ahead of the general one to show the text
        // that SqlError itself carries.
        m_context.dialogs.error(ui::kErrorTitle,
                                QStringLiteral("خطا در ذخیره تنظیمات: ") + failure.text());
        return;
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در ذخیره تنظیمات: ") +
                                                     QString::fromUtf8(failure.what()));
        return;
    }
    // The session takes the new values only after the save has succeeded, so a refused name or
    // address never shows up there.
    m_context.session.cafe_settings = settings;
    m_context.dialogs.information(ui::kSuccessTitle, QStringLiteral("تنظیمات با موفقیت ذخیره شد"));
}

}  // namespace administration
