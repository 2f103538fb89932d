// SPDX-License-Identifier: GPL-3.0-or-later
// The about window.
#include "administration/about_dialog.h"

#include "ui/fonts.h"
#include "ui/link_label.h"
#include "ui/maker.h"
#include "ui/theme.h"
#include "ui/window_placement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace administration {
namespace {

// Builds the fixed-size about window as one column: a title band, the feature list, the credit,
// the contact links and a close button. The constructor asks each create_ method for a finished
// block and places it; the blocks are not kept in members, as Qt's parent tree owns them once they
// are laid out. Clicks on the links pass through open_url() or open_phone() to the URL opener of
// the shared context, which must outlive the window. The phone number is converted at the point of
// use, to Persian digits for display and ASCII digits for dialling.
struct Feature {
    const char16_t* icon;
    const char16_t* text;
};

// The seventh row holds only because the program backs its database up by itself.
constexpr Feature kFeatures[] = {
    {u"📋", u"مدیریت فاکتور و فروش"},
    {u"🍽️", u"مدیریت محصولات و منو"},
    {u"👥", u"مدیریت کاربران و دسترسی‌ها"},
    {u"📊", u"گزارش‌گیری پیشرفته"},
    {u"📈", u"نمودارهای آماری"},
    {u"📅", u"پشتیبانی از تاریخ شمسی"},
    {u"💾", u"پشتیبان‌گیری خودکار"},
    {u"🔒", u"چند کاربره"},
};

QFont emoji_font() {
    // The static's initialiser runs on the first call only, so the substitution is registered
    // once, and before the font below is first used.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Segoe UI Emoji"),
                                  QStringLiteral("Noto Color Emoji"));
        return true;
    }();
    (void)substituted;
    return QFont(QStringLiteral("Segoe UI Emoji"), 12);
}

// The label is created without a parent; it gets one when the layout it is added to belongs to a
// widget. Until then nothing else deletes it.
QLabel* label(const QString& text, const QFont& font, const QString& color) {
    auto* result = new QLabel(text);
    result->setFont(font);
    result->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return result;
}

// A box whose items stand at the right end, the way the window's blocks are aligned.
QVBoxLayout* column_layout(QWidget* widget) {
    // Qt's default margins and spacing are cleared, so the only gaps are those the callers add.
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The first item of a right-to-left row stands at the right end.
QHBoxLayout* right_row() {
    // The row belongs to no widget yet: the caller must add it to a layout, which then owns it and
    // gives its labels a parent.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

}  // namespace

// Works on a copy and shifts only ASCII digits, to the block that starts at U+06F0: '7' becomes
// U+06F7. Spaces, signs and digits already Persian pass through unchanged.
QString persian_digits(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return result;
}

// Accepts the decimal digits of any script, not just Persian ones, because digitValue() gives 0 to
// 9 for each of them. Thus U+06F7 becomes '7', and an ASCII digit stays as it is.
QString ascii_digits(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c.isDigit()) c = QLatin1Char(static_cast<char>('0' + c.digitValue()));
    }
    return result;
}

CloseButton::CloseButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFont(ui::tahoma(10, true));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // A push button in a dialog is an auto-default button unless told otherwise, and Return could
    // then press it.
    setAutoDefault(false);
    paint_with(ui::colors::kRed);
}

// Replaces the whole style sheet, so the text colour, border and padding must be repeated with
// each background.
void CloseButton::paint_with(const QString& background) {
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                 "padding: 5px 20px; }")
                      .arg(background));
}

// Together with leaveEvent() this keeps the colour in step with the pointer. Both pass the event
// on, so QPushButton still does its own handling.
void CloseButton::enterEvent(QEnterEvent* event) {
    paint_with(ui::colors::kDarkRed);
    QPushButton::enterEvent(event);
}

void CloseButton::leaveEvent(QEvent* event) {
    paint_with(ui::colors::kRed);
    QPushButton::leaveEvent(event);
}

AboutDialog::AboutDialog(ui::Context& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("about_dialog"));
    setWindowTitle(kAboutTitle);
    // Closing deletes the window, so it must be created with new, and a caller must not use its
    // pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::set_background(this, ui::colors::kPanel);
    setFixedSize(kAboutWidth, kAboutHeight);

    auto* layout = column_layout(this);
    layout->addWidget(create_header());

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("about_content"));
    auto* content_layout = column_layout(content);
    content_layout->setContentsMargins(25, 25, 25, 25);
    content_layout->addWidget(create_features());
    content_layout->addSpacing(15);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("about_separator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // Neighbouring spacings add up, as the layout has no spacing of its own: 15 + 15 = 30 pixels
    // above the separator and 15 + 10 = 25 below it.
    content_layout->addSpacing(15);
    content_layout->addWidget(separator);
    content_layout->addSpacing(15);
    content_layout->addSpacing(10);
    content_layout->addWidget(create_credit());
    content_layout->addSpacing(10);
    content_layout->addSpacing(15);
    content_layout->addWidget(create_contact());
    // The stretch takes the height left over and holds the button at the bottom; the fixed spacing
    // after it keeps them at least 20 pixels apart from the contact block.
    content_layout->addStretch(1);
    content_layout->addSpacing(20);
    auto* close = new CloseButton(QStringLiteral("بستن"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    content_layout->addWidget(close, 0, Qt::AlignHCenter);

    auto* margin = new QVBoxLayout;
    // These 10 pixels lie outside the content widget and add to its own 25, so the blocks start 35
    // pixels from the window's sides.
    margin->setContentsMargins(10, 10, 10, 10);
    margin->addWidget(content);
    layout->addLayout(margin, 1);
    ui::center_on_screen(this, kAboutWidth, kAboutHeight);
}

QWidget* AboutDialog::create_header() {
    auto* band = new QFrame;
    band->setObjectName(QStringLiteral("about_header"));
    band->setFixedHeight(100);
    ui::set_background(band, ui::colors::kBlue);
    auto* layout = column_layout(band);
    // The equal stretches above and below centre the two labels in the band; the 15 pixels after
    // the version count as part of that group and lift the text a little.
    layout->addStretch(1);
    auto* title = label(QStringLiteral("سیستم حسابداری کافه و رستوران"), ui::tahoma(18, true),
                        ui::colors::kWhite);
    title->setObjectName(QStringLiteral("about_title_label"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* version =
        label(QStringLiteral("نسخه: ۱.۰.۰"), ui::tahoma(11), ui::colors::kMainBackground);
    version->setObjectName(QStringLiteral("about_version_label"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    layout->addSpacing(15);
    layout->addStretch(1);
    return band;
}

QWidget* AboutDialog::create_features() {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("feature_list"));
    auto* layout = column_layout(list);
    const QFont icon_font = emoji_font();
    const QFont text_font = ui::tahoma(10);
    for (const Feature& feature : kFeatures) {
        QHBoxLayout* row = right_row();
        // Three pixels above and below each row leave six between neighbours.
        row->setContentsMargins(0, 3, 0, 3);
        auto* icon = label(QString::fromUtf16(feature.icon), icon_font, ui::colors::kDarkSlate);
        icon->setObjectName(QStringLiteral("feature_icon"));
        auto* text = label(QString::fromUtf16(feature.text), text_font, ui::colors::kDarkSlate);
        text->setObjectName(QStringLiteral("feature_text"));
        row->addWidget(icon);
        row->addSpacing(5);
        row->addWidget(text);
        // The stretch at the end takes the spare width, so the icon and text stay together at the
        // right.
        row->addStretch(1);
        layout->addLayout(row);
    }
    return list;
}

QWidget* AboutDialog::create_credit() {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("credit_block"));
    auto* layout = column_layout(block);
    auto* heading =
        label(QStringLiteral("توسعه و طراحی"), ui::tahoma(11, true), ui::colors::kDarkSlate);
    // In a right-to-left layout Qt mirrors a plain AlignRight to the left; AlignAbsolute keeps the
    // label at the true right.
    layout->addWidget(heading, 0, Qt::AlignRight | Qt::AlignAbsolute);
    layout->addSpacing(5);
    auto* developer = label(ui::maker::kDeveloper, ui::tahoma(10), ui::colors::kRed);
    developer->setObjectName(QStringLiteral("developer_label"));
    layout->addWidget(developer, 0, Qt::AlignRight | Qt::AlignAbsolute);
    layout->addSpacing(10);
    QHBoxLayout* company_row = right_row();
    company_row->addWidget(
        label(QStringLiteral("شرکت"), ui::tahoma(10, true), ui::colors::kDarkSlate));
    company_row->addSpacing(5);
    auto* company = label(ui::maker::kCompany, ui::tahoma(10), ui::colors::kDarkSlate);
    company->setObjectName(QStringLiteral("company_label"));
    company_row->addWidget(company);
    company_row->addStretch(1);
    layout->addLayout(company_row);
    return block;
}

QWidget* AboutDialog::create_contact() {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("contact_block"));
    auto* layout = column_layout(block);
    const QFont font = ui::tahoma(10);
    auto* web = new ui::LinkLabel(ui::maker::kWebAddress, font, ui::colors::kDarkBlue,
                                  ui::colors::kDarkBlue, false);
    web->setObjectName(QStringLiteral("web_link_label"));
    connect(web, &ui::LinkLabel::clicked, this, [this] { open_url(ui::maker::kWebAddress); });
    layout->addWidget(web, 0, Qt::AlignRight | Qt::AlignAbsolute);
    layout->addSpacing(5);
    auto* phone = new ui::LinkLabel(
        QStringLiteral("%1 :پشتیبانی تلفنی").arg(persian_digits(ui::maker::kSupportPhone)), font,
        ui::colors::kDarkBlue, ui::colors::kDarkBlue, false);
    phone->setObjectName(QStringLiteral("phone_link_label"));
    connect(phone, &ui::LinkLabel::clicked, this,
            [this] { open_phone(ascii_digits(ui::maker::kSupportPhone)); });
    layout->addWidget(phone, 0, Qt::AlignRight | Qt::AlignAbsolute);
    return block;
}

void AboutDialog::open_phone(const QString& number) {
    m_context.urls.open_url(QStringLiteral("tel:") + number);
}

void AboutDialog::open_url(const QString& address) { m_context.urls.open_url(address); }

}  // namespace administration
