// SPDX-License-Identifier: GPL-3.0-or-later
// The screen "بستن صندوق": the figures of the till's open shift, the cash counted against them,
// the close itself, the X report, and both printed and exported.
#pragma once

#include "shift/day_close.h"
#include "ui/context.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace printing {
class Printers;
}
namespace store {
class RunCancel;
}

namespace shift {

inline const QString kDayCloseTitle = QStringLiteral("بستن صندوق");
inline const QString kInterimReportText = QStringLiteral("گزارش میانی");
inline const QString kCountedMissing = QStringLiteral("لطفاً موجودی شمارش شده را وارد کنید");
inline const QString kAmountNotNumber = QStringLiteral("لطفاً مبلغ را به صورت عدد وارد کنید");

class DayClosePage : public QWidget {
    Q_OBJECT
  public:
    DayClosePage(ui::Context& context, printing::Printers& printers, QWidget* parent = nullptr);
    ~DayClosePage() override;

    // Whether the figures or a close are being read or written on a worker.
    bool busy() const { return m_busy; }
    const ShiftFigures& figures() const { return m_figures; }
    // The close written from this screen last, if any.
    const std::optional<WrittenClose>& last_close() const { return m_last_close; }

  public Q_SLOTS:
    // Reads the open shift of the chosen till again, on a worker.
    void reload_figures();
    // Writes the close of the typed figures, then says so and opens the printer dialog of its
    // receipt.
    void close_day();
    // Prints the same figures without closing.
    void print_interim_report();
    // The workbook of the close just written, or else of the figures on show.
    void export_to_excel();

  Q_SIGNALS:
    void main_menu_requested();
    // A read or a close on the worker has ended and its outcome is on show.
    void work_finished();

  private:
    QWidget* create_till_row();
    QWidget* create_figures_box();
    QWidget* create_lists();
    QWidget* create_button_row();
    void show_figures();
    void update_expected();
    // What was typed, or nothing after a refusal has been shown.
    std::optional<CloseInput> typed_input(bool counted_required);
    DayClose preview(const CloseInput& input) const;
    int chosen_till() const;
    void set_busy(bool busy);

    ui::Context& m_context;
    printing::Printers& m_printers;
    ShiftFigures m_figures;
    std::optional<WrittenClose> m_last_close;
    std::shared_ptr<store::RunCancel> m_run;
    bool m_busy = false;

    QComboBox* m_till = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_opened_at = nullptr;
    QLineEdit* m_float = nullptr;
    QLabel* m_cash_sales = nullptr;
    QLabel* m_card_sales = nullptr;
    QLabel* m_cash_refunds = nullptr;
    QLabel* m_card_refunds = nullptr;
    QLabel* m_expected = nullptr;
    QLineEdit* m_counted = nullptr;
    QLabel* m_difference = nullptr;
    QLineEdit* m_taken_out = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_notice = nullptr;
    QTreeWidget* m_cashiers = nullptr;
    QTreeWidget* m_changes = nullptr;
    QList<QPushButton*> m_buttons;
};

}  // namespace shift
