// SPDX-License-Identifier: GPL-3.0-or-later
// The printer dialog, sending a receipt to a printer and printing a stored invoice again.
#include "printing/print_dialog.h"

#include "printing/invoice_receipt.h"
#include "printing/printers.h"
#include "printing/receipt_line.h"
#include "store/sql.h"
#include "ui/window_placement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace printing {

// Takes a stored invoice or a finished text to a printer. print_invoice() builds the receipt,
// show_print_dialog() lists the printers and opens a PrintDialog, and do_print() passes the chosen
// printer to send_to_printer(), which shows the outcome. Exceptions from reading, listing and
// printing end as error dialogs. `settled` travels along: an early exit runs it directly, and once
// the dialog is open its finished() signal does. The dialog keeps references to the context and
// the printers, so both must outlive it.
PrintDialog::PrintDialog(ui::Context& context, Printers& printers, const QString& text,
                         const QString& document_name, const QStringList& printer_names)
    : QDialog(context.main_window),
      m_context(context),
      m_printers(printers),
      m_text(text),
      m_document_name(document_name) {
    // The dialog is opened without waiting and nobody keeps its pointer, so it has to delete
    // itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("انتخاب پرینتر"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);

    auto* label = new QLabel(QStringLiteral("پرینتر مورد نظر را انتخاب کنید:"), this);
    label->setFont(context.fonts.farsi_font);
    label->setAlignment(Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(label);
    layout->addSpacing(20);

    m_printer_combo = new QComboBox(this);
    m_printer_combo->setObjectName(QStringLiteral("printer_combo"));
    m_printer_combo->setEditable(false);
    m_printer_combo->addItems(printer_names);
    // With no names, -1 leaves the current text empty, which do_print() answers with a request to
    // choose a printer.
    m_printer_combo->setCurrentIndex(printer_names.isEmpty() ? -1 : 0);
    m_printer_combo->setMinimumContentsLength(35);
    // Sizes the box by the 35 characters set above, so a very long printer name does not widen the
    // dialog.
    m_printer_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addSpacing(10);
    layout->addWidget(m_printer_combo, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    // The receipt as the printer draws it: each line right to left from the left edge, with
    // the same isolated runs (receipt_line.h).
    m_receipt_preview = new QPlainTextEdit(this);
    m_receipt_preview->setObjectName(QStringLiteral("receipt_preview"));
    m_receipt_preview->setReadOnly(true);
    // The widget itself keeps its scroll bar at the right, as beside the paper.
    m_receipt_preview->setLayoutDirection(Qt::LeftToRight);
    // Receipt lines are far narrower than the preview; only an unusually long cafe name or
    // phone wraps here, which beats a sideways scroll bar.
    m_receipt_preview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_receipt_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_receipt_preview->setFont(context.fonts.farsi_font);
    QTextOption option = receipt_line_option();
    // With the sideways scroll bar off, a word wider than the preview would be cut off; this mode
    // breaks inside such a word when no word boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_receipt_preview->document()->setDefaultTextOption(option);
    QStringList shown_lines;
    // Splits at the same line feeds as send_to_printer(), so the preview has the lines of the
    // print job. Only the preview gets the display form; m_text keeps the plain text that is sent.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        shown_lines << receipt_display_line(line);
    }
    m_receipt_preview->setPlainText(shown_lines.join(QLatin1Char('\n')));
    layout->addWidget(m_receipt_preview, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto* print_button = new QPushButton(QStringLiteral("چاپ"), this);
    auto* cancel_button = new QPushButton(QStringLiteral("انصراف"), this);
    // Right to left: the first button stands at the right.
    buttons->addStretch(1);
    buttons->addSpacing(10);
    buttons->addWidget(print_button);
    buttons->addSpacing(20);
    buttons->addWidget(cancel_button);
    buttons->addSpacing(10);
    buttons->addStretch(1);
    layout->addSpacing(20);
    layout->addLayout(buttons);
    layout->addSpacing(20);

    connect(print_button, &QPushButton::clicked, this, &PrintDialog::do_print);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void PrintDialog::do_print() {
    const QString printer_name = m_printer_combo->currentText();
    if (printer_name.isEmpty()) {
        m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("لطفاً یک پرینتر انتخاب کنید"));
        return;
    }
    send_to_printer(m_context, m_printers, m_text, printer_name, m_document_name);
    // Closing a visible QDialog goes through reject(), so finished() is emitted here as for the
    // cancel button. Its result is Rejected even after a successful print, so it cannot tell the
    // two apart.
    close();
}

void show_print_dialog(ui::Context& context, Printers& printers, const QString& text,
                       const QString& document_name, const PrintSettled& settled) {
    try {
        // This may be the call that loads the print module; DeferredPrinters throws when that
        // fails, and the catch below shows the reason.
        const QStringList names = printers.printer_names();
        if (names.isEmpty()) {
            context.dialogs.error(ui::kErrorTitle, QStringLiteral("هیچ پرینتری پیدا نشد"));
            if (settled) settled();
            return;
        }
        auto* dialog = new PrintDialog(context, printers, text, document_name, names);
        // Captures a copy, because the caller's `settled` may be gone when the dialog closes, long
        // after this function has returned.
        if (settled) QObject::connect(dialog, &QDialog::finished, dialog, [settled] { settled(); });
        ui::center_on_screen(dialog, kPrintDialogWidth, kPrintDialogHeight);
        // open() returns at once, unlike exec(), so code after show_print_dialog() runs while the
        // dialog is still up.
        dialog->open();
        dialog->setFocus();
    } catch (const std::exception& error) {
        context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در نمایش دیالوگ چاپ: ") +
                                                   QString::fromUtf8(error.what()));
        if (settled) settled();
    }
}

void send_to_printer(ui::Context& context, Printers& printers, const QString& text,
                     const QString& printer_name, const QString& document_name) {
    std::optional<QString> failure;
    try {
        // Empty lines are kept: "a\n\nb" is sent as three lines, the middle one blank.
        failure = printers.print_lines(printer_name, document_name, text.split(QLatin1Char('\n')));
    } catch (const std::exception& error) {
        // A failure can be returned or thrown; both end in `failure`, so one message below serves
        // them.
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        context.dialogs.error(ui::kErrorTitle,
                              QStringLiteral("خطا در ارسال به پرینتر: ") + *failure);
        return;
    }
    context.dialogs.information(ui::kSuccessTitle,
                                QStringLiteral("فاکتور با موفقیت به صف چاپ اضافه شد"));
}

void print_invoice(ui::Context& context, Printers& printers, qint64 invoice_id,
                   const PrintSettled& settled) {
    std::optional<InvoiceReceipt> receipt;
    try {
        receipt = invoice_receipt(context.db, context.session.cafe_settings, invoice_id);
        if (!receipt) {
            context.dialogs.error(ui::kErrorTitle, QStringLiteral("فاکتور پیدا نشد"));
            if (settled) settled();
            return;
        }
    } catch (const store::SqlError& error) {
        context.dialogs.error(ui::kErrorTitle,
                              QStringLiteral("خطا در چاپ فاکتور: ") + error.text());
        if (settled) settled();
        return;
    } catch (const std::exception& error) {
        context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در چاپ فاکتور: ") +
                                                   QString::fromUtf8(error.what()));
        if (settled) settled();
        return;
    }
    // Stands outside the try block: show_print_dialog() handles its own exceptions and from here
    // on takes care of `settled`, which the handlers above would otherwise risk running a second
    // time.
    show_print_dialog(context, printers, receipt->text, receipt->document_name, settled);
}

}  // namespace printing
