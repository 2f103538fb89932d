// SPDX-License-Identifier: GPL-3.0-or-later
// The payment box.
#include "sales/payment_box.h"

#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/screen_layout.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace sales {
namespace {

// Builds the payment group box and keeps its figures in step with what is typed. The choice and
// the amounts live in the widgets themselves, with the total as the only value held beside them.
// Changes of choice, text or total lead to refresh, which redraws the labels through the same rule
// that payment() answers by, so what is shown and what is returned agree. The radio buttons' ids
// are the PaymentChoice values, which ties together the button group, the shortcuts and choice().
const QString kCashPartLabel = QStringLiteral("نقدی: %1");
const QString kChangeLabel = QStringLiteral("باقی‌مانده: %1");

QString amount_text(double amount) { return ui::isolate_number(store::group_whole(amount)); }

using Rows = std::variant<QList<store::PaymentRow>, QString>;

// The rows of a typed payment for the total, or the refusal of the typing or of the rule.
Rows rows_of(const std::variant<Payment, QString>& typed, double total_amount) {
    // A text that could not be read is refused before the total is looked at; past this line the
    // variant surely holds a Payment.
    if (const auto* refusal = std::get_if<QString>(&typed)) return *refusal;
    return payment_rows(std::get<Payment>(typed), total_amount);
}

}  // namespace

// Creates all the widgets before connecting any signal, because refresh touches both entries and
// both labels and would meet null pointers if it ran earlier.
PaymentBox::PaymentBox(const QFont& font, QWidget* scope, QWidget* parent)
    : QGroupBox(QStringLiteral("پرداخت"), parent) {
    setObjectName(QStringLiteral("payment_box"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(4);

    m_choices = new QButtonGroup(this);
    auto* choice_row = new QHBoxLayout;
    const std::pair<const char*, PaymentChoice> choices[] = {{"نقدی", PaymentChoice::Cash},
                                                             {"کارت", PaymentChoice::Card},
                                                             {"ترکیبی", PaymentChoice::Split}};
    for (const auto& [text, choice] : choices) {
        auto* button = new QRadioButton(QString::fromUtf8(text));
        button->setFont(font);
        // The id is given explicitly because choice() casts it back to the enum; ids the group
        // assigns by itself are negative.
        m_choices->addButton(button, static_cast<int>(choice));
        choice_row->addWidget(button);
    }
    choice_row->addStretch(1);
    // One button must be checked from the start: without it checkedId() is -1, which is no
    // PaymentChoice.
    m_choices->button(static_cast<int>(PaymentChoice::Cash))->setChecked(true);
    rows->addLayout(choice_row);

    const auto label = [&](const QString& text) {
        auto* cell = new QLabel(text);
        cell->setFont(font);
        return cell;
    };
    // The two amounts on one row, the figures worked out from them on the next.
    m_card_amount = ui::create_entry(QStringLiteral("card_amount_entry"), font, 10);
    m_received = ui::create_entry(QStringLiteral("received_entry"), font, 10);
    // An amount the chosen method does not take is greyed, so nobody types into it.
    for (QLineEdit* entry : {m_card_amount, m_received}) {
        QPalette greyed = entry->palette();
        // Only the Disabled colour group is changed, so an enabled entry keeps its normal
        // background.
        greyed.setColor(QPalette::Disabled, QPalette::Base, QColor(0xe9, 0xec, 0xef));
        entry->setPalette(greyed);
    }
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(label(QStringLiteral("مبلغ کارت:")));
    amounts->addWidget(m_card_amount);
    amounts->addSpacing(8);
    amounts->addWidget(label(QStringLiteral("مبلغ دریافتی:")));
    amounts->addWidget(m_received);
    amounts->addStretch(1);
    rows->addLayout(amounts);

    m_cash_part = label(QString());
    m_cash_part->setObjectName(QStringLiteral("cash_part_label"));
    m_change = label(QString());
    m_change->setObjectName(QStringLiteral("change_label"));
    // The change label keeps the row's height when it is empty; the cash part shows only for a
    // split, so that the change stands at the right otherwise.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(m_cash_part);
    figures->addWidget(m_change);
    figures->addStretch(1);
    rows->addLayout(figures);

    // A switch toggles two buttons, one off and one on; acting on the second alone refreshes once,
    // when the new choice is in place.
    connect(m_choices, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) refresh();
    });
    // textChanged also fires when the code sets or clears the text, not only on typing.
    connect(m_card_amount, &QLineEdit::textChanged, this, &PaymentBox::refresh);
    connect(m_received, &QLineEdit::textChanged, this, &PaymentBox::refresh);
    // The index doubles as the PaymentChoice value, so kPaymentKeys must list its keys in the
    // enum's order: cash, card, split.
    for (int index = 0; index < 3; ++index) {
        auto* shortcut = new QShortcut(QKeySequence(kPaymentKeys[index]), scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, index] { choose(static_cast<PaymentChoice>(index)); });
    }
    // No signal has fired yet, so this call sets the first enabled states and figures.
    refresh();
}

void PaymentBox::set_total(double total_amount) {
    m_total = total_amount;
    refresh();
}

void PaymentBox::set_payment(const Payment& payment) {
    // The cast to a whole number makes the text plain digits that typed_payment can read back:
    // 1500000 as a double would be written 1.5e+06.
    m_card_amount->setText(payment.choice == PaymentChoice::Split
                               ? QString::number(static_cast<qint64>(payment.card_amount))
                               : QString());
    m_received->clear();
    m_choices->button(static_cast<int>(payment.choice))->setChecked(true);
    // Checking a button that is already checked emits nothing, so the figures are refreshed
    // explicitly.
    refresh();
}

PaymentChoice PaymentBox::choice() const {
    return static_cast<PaymentChoice>(m_choices->checkedId());
}

// The rows are built only to test the payment against m_total; the caller gets the payment itself.
// The total must therefore be set first: while it is 0, every split is refused.
std::variant<Payment, QString> PaymentBox::payment() const {
    const std::variant<Payment, QString> typed =
        typed_payment(choice(), m_card_amount->text(), m_received->text());
    const Rows rows = rows_of(typed, m_total);
    if (const auto* refusal = std::get_if<QString>(&rows)) return *refusal;
    return typed;
}

QList<QWidget*> PaymentBox::focus_chain() const {
    QList<QWidget*> chain;
    for (QAbstractButton* button : m_choices->buttons()) chain << button;
    chain << m_card_amount << m_received;
    return chain;
}

void PaymentBox::choose(PaymentChoice chosen) {
    if (!isEnabled()) return;  // nothing to ask
    QAbstractButton* button = m_choices->button(static_cast<int>(chosen));
    // Checked before the focus moves, because the toggle runs refresh, which enables the entry; a
    // disabled entry cannot take the focus.
    button->setChecked(true);
    // The amount to type next takes the keys.
    if (chosen == PaymentChoice::Split) {
        m_card_amount->setFocus();
        // With the old amount selected, the next digit typed replaces it.
        m_card_amount->selectAll();
    } else if (chosen == PaymentChoice::Cash) {
        m_received->setFocus();
    } else {
        button->setFocus();
    }
}

// The total stays as it was; set_total changes it for the next sale.
void PaymentBox::reset() {
    m_card_amount->clear();
    m_received->clear();
    m_choices->button(static_cast<int>(PaymentChoice::Cash))->setChecked(true);
    refresh();
}

// The cash part and the change as the figures stand; a figure that cannot be worked out yet
// shows why in red.
void PaymentBox::refresh() {
    const PaymentChoice chosen = choice();
    // A disabled entry keeps its text, so switching to card and back brings the typed amount back.
    m_card_amount->setEnabled(chosen == PaymentChoice::Split);
    m_received->setEnabled(chosen != PaymentChoice::Card);
    const auto warn = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kRed));
    };
    const auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        // Clearing the style sheet takes away the red of an earlier warning.
        label->setStyleSheet(QString());
    };
    const Rows rows =
        rows_of(typed_payment(chosen, m_card_amount->text(), m_received->text()), m_total);
    const auto* stored = std::get_if<QList<store::PaymentRow>>(&rows);
    const QString refusal = stored ? QString() : std::get<QString>(rows);

    // The cash part, for a split: the total less the card amount typed so far, whatever was
    // received.
    if (chosen != PaymentChoice::Split) {
        show(m_cash_part, QString());
    } else if (m_card_amount->text().trimmed().isEmpty()) {
        // With no card amount typed yet the whole total is still due in cash, and the empty entry
        // is not shown as an error.
        show(m_cash_part, kCashPartLabel.arg(amount_text(m_total)));
    } else {
        // Worked out again without the received text, so that too little cash does not hide the
        // cash part. For a total of 150000, 50000 by card and 20000 received, the full payment is
        // refused, yet the cash part still reads 100000.
        const Rows split =
            rows_of(typed_payment(chosen, m_card_amount->text(), QString()), m_total);
        if (const auto* parts = std::get_if<QList<store::PaymentRow>>(&split))
            show(m_cash_part, kCashPartLabel.arg(amount_text(store::cash_due(*parts))));
        else
            warn(m_cash_part, std::get<QString>(split));
    }
    m_cash_part->setVisible(!m_cash_part->text().isEmpty());

    // The change, once something was received.
    if (chosen == PaymentChoice::Card || m_received->text().trimmed().isEmpty()) {
        show(m_change, QString());
    } else if (stored) {
        // For 120000 received against a cash part of 100000 this shows 20000.
        show(m_change, kChangeLabel.arg(amount_text(store::change_of(*stored).value_or(0.0))));
    } else if (refusal == kReceivedTooLittle || refusal == kReceivedNotWhole) {
        // Only refusals about the received amount belong on this label. They are told apart by
        // their text, so these constants must stay different from the other refusals.
        warn(m_change, refusal);
    } else {
        // Some other refusal stands, such as a card amount that is not whole, and the change
        // cannot be worked out until that is put right.
        show(m_change, QString());
    }
}

}  // namespace sales
