// SPDX-License-Identifier: GPL-3.0-or-later
// The report "گزارش صندوق": the closes of a Jalali date range with their differences.
#pragma once

#include "shift/day_close.h"
#include "ui/context.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace shift {

inline const QString kCloseReportTitle = QStringLiteral("گزارش صندوق");

class CloseReportPage : public QWidget {
    Q_OBJECT
  public:
    // Opens on today's closes.
    explicit CloseReportPage(ui::Context& context, QWidget* parent = nullptr);

    const QList<DayClose>& closes() const { return m_closes; }

  public Q_SLOTS:
    // Lists the closes of the typed range; a range that is no pair of Jalali dates is refused.
    void generate_report();
    // Writes the list as shown to a workbook the user names.
    void export_to_excel();

  Q_SIGNALS:
    void main_menu_requested();

  private:
    ui::Context& m_context;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QTreeWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QList<DayClose> m_closes;
};

}  // namespace shift
