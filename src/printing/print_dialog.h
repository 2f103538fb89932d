// SPDX-License-Identifier: GPL-3.0-or-later
// The printer dialog: choosing one of the workstation's printers for a receipt, and sending it;
// printing a stored invoice again.
#pragma once

#include "ui/context.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QPlainTextEdit;

namespace printing {

class Printers;

inline constexpr int kPrintDialogWidth = 420;
// Tall enough for most of the receipt preview on a 768-pixel screen.
inline constexpr int kPrintDialogHeight = 700;

class PrintDialog : public QDialog {
    Q_OBJECT
  public:
    // `printer_names` is the fresh printer list; the first one starts selected.
    PrintDialog(ui::Context& context, Printers& printers, const QString& text,
                const QString& document_name, const QStringList& printer_names);

  public Q_SLOTS:
    // Prints on the selected printer and closes, whatever the outcome; with no selection it
    // asks for one and stays open.
    void do_print();

  private:
    ui::Context& m_context;
    Printers& m_printers;
    QString m_text;
    QString m_document_name;
    QComboBox* m_printer_combo = nullptr;
    QPlainTextEdit* m_receipt_preview = nullptr;
};

// Called once the printing of a receipt is settled: the printer dialog closed (printed,
// cancelled or failed), or no dialog could open.
using PrintSettled = std::function<void()>;

// Lists the printers and opens the printer dialog over the main window; with no printer it
// says so and opens nothing. The dialog does not wait: `settled` tells when it is done.
void show_print_dialog(ui::Context& context, Printers& printers, const QString& text,
                       const QString& document_name, const PrintSettled& settled = {});

// Prints the text, one line per line feed, as one job, and shows the outcome.
void send_to_printer(ui::Context& context, Printers& printers, const QString& text,
                     const QString& printer_name, const QString& document_name);

// Reads the stored invoice, builds its receipt and opens the printer dialog; every failure
// is shown through context.dialogs. `settled` runs once the printing is done with, whatever
// its outcome.
void print_invoice(ui::Context& context, Printers& printers, qint64 invoice_id,
                   const PrintSettled& settled = {});

}  // namespace printing
