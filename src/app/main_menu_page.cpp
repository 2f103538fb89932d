// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's header and quick-access buttons.
#include "app/main_menu_page.h"

#include "app/dashboard.h"
#include "ui/bidi_text.h"
#include "ui/fonts.h"
#include "ui/scaled_image.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {
namespace {

// Builds the main screen from the cafe settings and the current user in the shared session: a
// header row, a box of quick-access buttons, and an area handed to create_dashboard to fill. The
// header's texts and logo are read once, during construction, so an existing page does not follow
// later changes to them. The buttons open nothing themselves: each click becomes a signal, and
// whoever connects to it decides what happens. Later on, set_backup_running shows or hides a label
// that the header has prepared.
constexpr int kLogoSize = 80;

const QString kBackupRunning = QStringLiteral("در حال پشتیبان‌گیری...");

// The cafe logo scaled to 80 by 80, or nothing (and a diagnostic line) when it cannot be read.
std::optional<QPixmap> read_logo(const QString& path, std::ostream& diagnostics) {
    const auto image = ui::read_scaled_image(path, QSize(kLogoSize, kLogoSize));
    if (const auto* failure = std::get_if<QString>(&image)) {
        diagnostics << "خطا در بارگذاری لوگو: " << failure->toStdString() << std::endl;
        // An unreadable logo costs only the picture: create_header leaves it out and builds the
        // rest of the row.
        return std::nullopt;
    }
    // Only the image alternative is left here; std::get would throw if the result held the failure
    // text.
    return QPixmap::fromImage(std::get<QImage>(image));
}

}  // namespace

// The name and the phone line each end with a line break, the Instagram line does not. A name with
// a phone number alone therefore gives two lines of text and an empty third, and a name alone is
// followed by one empty line.
QString cafe_label_text(const store::CafeSettings& settings) {
    QString text = settings.cafe_name + QLatin1Char('\n');
    if (!settings.phone_number.isEmpty()) {
        text +=
            QStringLiteral("تلفن: ") + ui::left_to_right(settings.phone_number) + QLatin1Char('\n');
    }
    if (!settings.instagram_id.isEmpty()) {
        text += QStringLiteral("اینستاگرام: ") + ui::left_to_right(settings.instagram_id);
    }
    return text;
}

// The context is kept by reference and must outlive the page, while the diagnostics stream is used
// only during construction. The header has to be created here, since it also sets the label that
// set_backup_running uses.
MainMenuPage::MainMenuPage(ui::Context& context, std::ostream& diagnostics, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("main_menu_page"));
    auto* layout = new QVBoxLayout(this);
    // The bottom margin is 0, so the main area's own 10 is all there is below, against 20 at the
    // sides.
    layout->setContentsMargins(10, 10, 10, 0);
    layout->setSpacing(0);
    layout->addWidget(create_header(diagnostics));
    layout->addSpacing(10);

    auto* main_area = new QWidget;
    main_area->setObjectName(QStringLiteral("main_area"));
    auto* main_layout = new QVBoxLayout(main_area);
    main_layout->setContentsMargins(10, 10, 10, 10);  // with the header's 10: 20 from the edges
    main_layout->setSpacing(0);
    main_layout->addSpacing(10);
    main_layout->addWidget(create_quick_access());
    main_layout->addSpacing(10);
    m_dashboard_area = new QWidget;
    m_dashboard_area->setObjectName(QStringLiteral("dashboard_area"));
    // The stretch of 1 gives the dashboard the height that the button box leaves over.
    main_layout->addWidget(m_dashboard_area, 1);
    layout->addWidget(main_area, 1);
    create_dashboard(m_dashboard_area, m_context);
}

// The label is a hidden member of the header's layout and takes no room until it is shown.
void MainMenuPage::set_backup_running(bool running) { m_backup_label->setVisible(running); }

QWidget* MainMenuPage::create_header(std::ostream& diagnostics) {
    const store::CafeSettings& settings = m_context.session.cafe_settings;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header_frame"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Right to left: logo, cafe label, then the user label at the far (left) end.
    if (!settings.logo_path.isEmpty() && QFileInfo::exists(settings.logo_path)) {
        // A logo path that is empty or names no existing file is passed over silently; a
        // diagnostic line is written only for a file that exists but cannot be read.
        if (const auto logo = read_logo(settings.logo_path, diagnostics)) {
            auto* logo_label = new QLabel;
            logo_label->setObjectName(QStringLiteral("logo_label"));
            logo_label->setPixmap(*logo);
            logo_label->setFixedSize(kLogoSize, kLogoSize);
            ui::set_background(logo_label, ui::colors::kHeaderBox);
            row->addSpacing(10);
            row->addWidget(logo_label);
            row->addSpacing(10);
        }
    }
    auto* cafe_label = new QLabel(cafe_label_text(settings));
    cafe_label->setObjectName(QStringLiteral("cafe_label"));
    cafe_label->setFont(ui::tahoma(14, true));
    cafe_label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kHeaderBox));
    // Every line at the right edge, as Persian is read: without AlignAbsolute the right-to-left
    // application mirrors "right" to the left.
    cafe_label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Beside a logo this adds to the 10 after it, making 20; without one the name starts 10 from
    // the end of the row.
    row->addSpacing(10);
    row->addWidget(cafe_label);
    row->addSpacing(10);
    // Takes up the free width, which pushes the backup and user labels to the far end.
    row->addStretch(1);

    auto* backup_label = new QLabel(kBackupRunning);
    backup_label->setObjectName(QStringLiteral("backup_indication_label"));
    backup_label->setFont(m_context.fonts.farsi_font);
    backup_label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kHeaderBox));
    // Hidden explicitly, so that showing the page does not show this label with it.
    backup_label->hide();
    m_backup_label = backup_label;
    row->addWidget(backup_label, 0, Qt::AlignVCenter);

    // The current user is dereferenced unchecked, so the page may be built only while somebody is
    // logged in.
    const store::CurrentUser& user = *m_context.session.current_user;
    QString user_text = QStringLiteral("کاربر: ") + user.username;
    if (user.admin()) user_text += QStringLiteral(" (مدیر سیستم)");
    auto* user_label = new QLabel(user_text);
    user_label->setObjectName(QStringLiteral("user_label"));
    user_label->setFont(m_context.fonts.farsi_font);
    user_label->setStyleSheet(
        QStringLiteral("color: white; background: %1; padding: 4px;").arg(ui::colors::kHeaderBox));
    row->addSpacing(10);
    row->addWidget(user_label, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    return header;
}

QWidget* MainMenuPage::create_quick_access() {
    auto* box = new QGroupBox(QStringLiteral("دسترسی سریع"));
    box->setObjectName(QStringLiteral("quick_access_box"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(0);
    // Adds one button with 10 on both sides: neighbours stand 20 apart, and the first is 25 from
    // the box's edge with the margin of 15.
    auto add = [&](const QString& text, auto&& on_click) {
        auto* button = new QPushButton(text);
        // Using the page as the connection's context ends the connection when the page is
        // destroyed, so the captured pointer is not used after that.
        connect(button, &QPushButton::clicked, this, on_click);
        row->addSpacing(10);
        row->addWidget(button);
        row->addSpacing(10);
    };
    // Placed from the right edge towards the left.
    add(QStringLiteral("⚡ ثبت فاکتور سریع"), [this] { Q_EMIT quick_invoice_requested(); });
    add(QStringLiteral("📋 ایجاد فاکتور جدید"), [this] { Q_EMIT invoice_requested(); });
    add(QStringLiteral("🧾 مشاهده فاکتورها"),
        [this] { Q_EMIT invoices_list_requested(); });
    add(QStringLiteral("📦 مدیریت محصولات"), [this] { Q_EMIT products_requested(); });
    // The report type travels as text, so the receiver must know the word "daily".
    add(QStringLiteral("📊 گزارش امروز"),
        [this] { Q_EMIT reports_requested(QStringLiteral("daily")); });
    // Keeps the buttons together at the right instead of letting them spread over the row.
    row->addStretch(1);
    return box;
}

}  // namespace app
