// SPDX-License-Identifier: GPL-3.0-or-later
// The refund dialog.
#include "shift/refund_dialog.h"

#include "shift/sale_changes.h"
#include "store/sql.h"
#include "ui/bidi_text.h"
#include "ui/screen_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shift {

// Asks for a reason and refunds one whole invoice. The constructor lays out the entry and the
// buttons, and confirm_refund passes the reason, the user and the session's till to
// refund_invoice. A refusal or a database error is shown and leaves the dialog open with the
// reason still typed; success emits refunded and closes it.
RefundDialog::RefundDialog(ui::Context& context, qint64 invoice_id, const QString& invoice_number,
                           QWidget* parent)
    : QDialog(parent), m_context(context), m_invoice_id(invoice_id) {
    setObjectName(QStringLiteral("refund_dialog"));
    // The dialog deletes itself when it closes, so it must be created with new and not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kRefundTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(12);
    auto* lead = new QLabel(
        QStringLiteral("بازگشت کامل فاکتور ") + ui::isolate_auto(invoice_number) +
        QStringLiteral(
            "؛ مبلغ آن از صندوق این نوبت پرداخت می‌شود."));
    lead->setFont(context.fonts.farsi_font);
    lead->setWordWrap(true);
    layout->addWidget(lead);
    auto* label = new QLabel(QStringLiteral("دلیل بازگشت:"));
    label->setFont(context.fonts.farsi_font);
    layout->addWidget(label);
    m_reason = new QLineEdit;
    m_reason->setObjectName(QStringLiteral("refund_reason_edit"));
    m_reason->setFont(context.fonts.farsi_font);
    m_reason->setMaxLength(200);
    label->setBuddy(m_reason);
    layout->addWidget(m_reason);
    auto* confirm = new QPushButton(kRefundTitle);
    confirm->setObjectName(QStringLiteral("confirm_refund_button"));
    // Enter in the reason entry presses this button; Cancel has autoDefault off, so it does not
    // become the default by taking focus.
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &RefundDialog::confirm_refund);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(ui::centred_button_row({confirm, cancel}));
    setMinimumWidth(420);
    m_reason->setFocus();
}

void RefundDialog::confirm_refund() {
    // Stays empty on success; a value is the text of the refusal.
    std::optional<QString> refusal;
    try {
        refusal = refund_invoice(m_context.db, m_context.session.current_user,
                                 m_context.session.till, m_invoice_id, m_reason->text());
    } catch (const store::SqlError& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                QStringLiteral("خطا در بازگشت فاکتور: ") + failure.text());
        return;
    }
    if (refusal) {
        m_context.dialogs.error(ui::kErrorTitle, *refusal);
        return;
    }
    m_context.dialogs.information(ui::kSuccessTitle,
                                  QStringLiteral("فاکتور با موفقیت بازگشت داده شد"));
    // Emitted before accept, which closes the dialog and so brings its deletion; listeners are
    // called while it is still open.
    Q_EMIT refunded();
    accept();
}

}  // namespace shift
