// SPDX-License-Identifier: GPL-3.0-or-later
// The report table model.
#include "reports/report_table_model.h"

#include "ui/bidi_text.h"

namespace reports {
namespace {

// The leading number of a cell isolated, the unit after it left as it is.
QString shown_number_cell(const QString& cell) {
    // In "3 قلم" the blank is at 1, so "3" is isolated and " قلم" is put back with its blank. A
    // cell without a blank is isolated whole.
    const qsizetype blank = cell.indexOf(QLatin1Char(' '));
    if (blank < 0) return ui::isolate_number(cell);
    return ui::isolate_number(cell.left(blank)) + cell.mid(blank);
}

}  // namespace

ReportTableModel::ReportTableModel(QStringList headings, QList<int> number_columns, QObject* parent)
    : QAbstractTableModel(parent),
      m_headings(std::move(headings)),
      m_number_columns(std::move(number_columns)) {}

// An empty list marks a row not made yet, so a maker that returned no cells would be asked again
// each time. The row must lie within m_rows, and the reference holds only until set_rows replaces
// the list.
const QStringList& ReportTableModel::row_cells(int row) const {
    QStringList& cells = m_rows[row];
    if (cells.isEmpty()) cells = m_make_cells(row);
    return cells;
}

const QList<QStringList>& ReportTableModel::rows() const {
    for (int row = 0; row < m_rows.size(); ++row) row_cells(row);
    return m_rows;
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0, as Qt's item models expect.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole) {
        // value() gives an empty text for a column past the row's end, where operator[] would need
        // the index to be in range.
        const QString cell = row_cells(index.row()).value(index.column());
        return m_number_columns.contains(index.column()) ? shown_number_cell(cell) : cell;
    }
    // The right edge of the cell, not mirrored by the right-to-left layout.
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(
            Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute));
    }
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headings.size()) return {};
    if (role == Qt::DisplayRole) return m_headings[section];
    return {};
}

void ReportTableModel::set_rows(int count, RowCells cells) {
    beginResetModel();
    m_make_cells = std::move(cells);
    // The maker and the blank rows change together inside the reset, so an attached view cannot
    // pair the new rows with the old maker. No cell is made here, which keeps a long report quick
    // to show.
    m_rows = QList<QStringList>(count);
    endResetModel();
}

}  // namespace reports
