// SPDX-License-Identifier: GPL-3.0-or-later
// The refund of a whole invoice: its reason typed, then written as the invoice's refund.
#pragma once

#include "ui/context.h"

#include <QDialog>

class QLineEdit;

namespace shift {

class RefundDialog : public QDialog {
    Q_OBJECT
  public:
    RefundDialog(ui::Context& context, qint64 invoice_id, const QString& invoice_number,
                 QWidget* parent);

  public Q_SLOTS:
    // Writes the refund with the typed reason at the session's till and closes; a refusal is
    // shown and the dialog stays open.
    void confirm_refund();

  Q_SIGNALS:
    void refunded();

  private:
    ui::Context& m_context;
    qint64 m_invoice_id;
    QLineEdit* m_reason = nullptr;
};

}  // namespace shift
