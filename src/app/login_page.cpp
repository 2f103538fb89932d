// SPDX-License-Identifier: GPL-3.0-or-later
// The login screen.
#include "app/login_page.h"

#include "ui/link_label.h"
#include "ui/maker.h"
#include "ui/scaled_image.h"
#include "ui/screen_layout.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>

namespace app {
namespace {

const QString kCreditLogoFile = QStringLiteral("logo.png");

// Qt finds a picture's format by asking each of its image plugins in turn, loading them all; a
// PNG file, as logo.png mostly is, is named to it, so that the login window loads none of them.
const char* format_hint(const QByteArray& contents) {
    static const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);
    return contents.startsWith(png_signature) ? "PNG" : nullptr;
}

// logo.png of the working folder at its own size; nothing when there is none, and nothing with
// a line on the standard error when it cannot be read as a picture.
QPixmap read_credit_logo() {
    if (!QFileInfo::exists(kCreditLogoFile)) return QPixmap();
    const auto contents = ui::read_picture_file(kCreditLogoFile);
    QString failure = QStringLiteral("not an image");
    if (const auto* reason = std::get_if<QString>(&contents)) {
        failure = *reason;
    } else if (QPixmap picture; picture.loadFromData(std::get<QByteArray>(contents),
                                                     format_hint(std::get<QByteArray>(contents)))) {
        return picture;
    }
    std::cerr << "خطا در بارگذاری لوگو: " << kCreditLogoFile.toStdString() << ": "
              << failure.toStdString() << std::endl;
    return QPixmap();
}

QFont arial(int points, bool bold = false) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

}  // namespace

LoginPage::LoginPage(ui::Context& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("login_page"));
    auto* centring = new QVBoxLayout(this);
    centring->addStretch();

    auto* outer = new QFrame;
    outer->setObjectName(QStringLiteral("login_outer_frame"));
    // The frame shows the theme's own background on the dark screen. It is named, not copied
    // from the application palette: a palette copied before the theme was set carries no colour
    // of its own and would let the dark window show through.
    ui::set_background(outer, ui::colors::kThemeBackground);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(30, 30, 30, 30);

    auto* title =
        new QLabel(QStringLiteral("ورود به سیستم\n") + context.session.cafe_settings.cafe_name);
    title->setObjectName(QStringLiteral("login_title_label"));
    title->setFont(arial(18, true));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kDarkSlate));
    title->setAlignment(Qt::AlignCenter);
    outer_layout->addSpacing(30);
    outer_layout->addWidget(title);
    outer_layout->addSpacing(30);

    auto* card = new QFrame;
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(20, 20, 20, 20);
    card_layout->setSpacing(0);
    auto add = [&](QWidget* widget, int space) {
        card_layout->addSpacing(space);
        card_layout->addWidget(widget, 0, Qt::AlignHCenter);
        card_layout->addSpacing(space);
    };
    auto* username_label = new QLabel(QStringLiteral("نام کاربری:"));
    username_label->setFont(context.fonts.farsi_font);
    m_username_entry =
        ui::create_entry(QStringLiteral("username_entry"), context.fonts.farsi_font, 25);
    auto* password_label = new QLabel(QStringLiteral("رمز عبور:"));
    password_label->setFont(context.fonts.farsi_font);
    m_password_entry =
        ui::create_entry(QStringLiteral("password_entry"), context.fonts.farsi_font, 25);
    m_password_entry->setEchoMode(QLineEdit::Password);
    auto* login_button = new QPushButton(QStringLiteral("ورود"));
    connect(login_button, &QPushButton::clicked, this, &LoginPage::login_requested);
    add(username_label, 8);
    add(m_username_entry, 8);
    add(password_label, 8);
    add(m_password_entry, 8);
    add(login_button, 20);
    card_layout->addSpacing(15);
    auto* credit_row = new QHBoxLayout;
    credit_row->setContentsMargins(10, 0, 10, 0);
    credit_row->addWidget(create_credit_panel());
    card_layout->addLayout(credit_row);
    card_layout->addSpacing(15);

    outer_layout->addSpacing(10);
    outer_layout->addWidget(card);
    outer_layout->addSpacing(10);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(outer);
    row->addStretch();
    centring->addLayout(row);
    centring->addStretch();
}

QWidget* LoginPage::create_credit_panel() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("credit_panel"));
    panel->setFrameShape(QFrame::Box);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);
    ui::set_background(panel, ui::colors::kWhite);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);

    // Right to left: the logo at the right end, the credit lines to its left.
    auto* top = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("credit_logo_label"));
    const QPixmap picture = read_credit_logo();
    if (picture.isNull()) {
        logo->setText(QStringLiteral("☕"));
        logo->setFont(arial(24));
        logo->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                                .arg(ui::colors::kBlue, ui::colors::kWhite));
    } else {
        logo->setPixmap(picture);
    }
    top->addWidget(logo);
    top->addSpacing(10);
    auto* credit =
        new QLabel(QStringLiteral("طراحی و توسعه: %1\nشرکت %2\nنرم افزار حسابداری ورمالین")
                       .arg(ui::maker::kDeveloper, ui::maker::kCompany));
    credit->setObjectName(QStringLiteral("credit_text_label"));
    credit->setFont(arial(9));
    // Every line at the right edge: without AlignAbsolute the right-to-left application mirrors
    // "right" to the left.
    credit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    credit->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kDarkSlate));
    top->addWidget(credit, 1);
    layout->addLayout(top);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(8);
    layout->addWidget(separator);
    layout->addSpacing(8);

    auto* bottom = new QHBoxLayout;
    auto* more = new QLabel(QStringLiteral("برای اطلاعات بیشتر کلیک کنید: "));
    more->setFont(arial(8));
    more->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kGrey));
    auto* link = new ui::LinkLabel(ui::maker::kWebAddress, arial(9, true), ui::colors::kBlue,
                                   ui::colors::kDarkBlue, true);
    link->setObjectName(QStringLiteral("credit_link_label"));
    connect(link, &ui::LinkLabel::clicked, this,
            [this] { m_context.urls.open_url(ui::maker::kWebAddress); });
    bottom->addWidget(more);
    bottom->addWidget(link);
    bottom->addSpacing(5);
    bottom->addStretch();
    layout->addLayout(bottom);
    return panel;
}

QString LoginPage::username() const { return m_username_entry->text(); }
QString LoginPage::password() const { return m_password_entry->text(); }

void LoginPage::keyPressEvent(QKeyEvent* event) {
    // Entries and buttons pass Return on to their screen, so this catches it everywhere here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT login_requested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_username_entry->setFocus();
}

}  // namespace app
