// SPDX-License-Identifier: GPL-3.0-or-later
// A table over a model of millions of rows that keeps per row only a window of a few screens.
#pragma once

#include <QFrame>
#include <QItemSelection>
#include <optional>

class QAbstractItemModel;
class QModelIndex;
class QScrollBar;
class QTableView;

namespace ui {

class RowWindowModel;
class WindowView;

// A QTableView of uniform rows over a window of the source's rows, and a scroll bar of its own
// that spans every row of the source: its range follows the source's row count, its value is
// the source row at the top. The window follows what is shown (wheel, scroll bar, keys), so the
// view's cost never grows with the source. The selection and the current row are held on the
// source's rows, so they stay on the same rows however the window moves. Rows are whole-row
// selected; Home and End go to the first and the last row of the source.
class WindowedTable : public QFrame {
    Q_OBJECT
  public:
    // Rows the window holds: a few screens of the tallest screen.
    static constexpr int kWindowRows = 512;

    explicit WindowedTable(QAbstractItemModel* source, QWidget* parent = nullptr,
                           int window_rows = kWindowRows);

    QTableView* view() const;
    QScrollBar* scroll_bar() const { return m_bar; }
    // The selection and the current index, on the source's rows.
    QItemSelectionModel* selection() const { return m_selection; }
    const RowWindowModel& window() const { return *m_window; }

    // The source row at the top of the view.
    int top_row() const;
    // The current source row, or -1.
    int current_row() const;
    // The first selected source row, or -1.
    int first_selected_row() const;
    // The view's index showing a source index, after bringing its row into sight.
    QModelIndex shown_index(const QModelIndex& source);
    // Shows the source rows from `row` on at the top, as far as the source reaches.
    void scroll_to_top_row(int row);

    // Keeps the rows at the top and the current row through the source's next reset: they are
    // shown again as soon as the source has them again, unless the user has moved first.
    void keep_place_through_reset();
    void forget_kept_place();

  private:
    friend class WindowView;

    int rows_in_sight() const;
    void update_range();
    void apply_kept_place();
    // The scroll bar was moved by the user: the window follows.
    void bar_moved(int value);
    // The view scrolled within its window: the scroll bar follows, the window is centred again.
    void view_scrolled(int value);
    void schedule_centring();
    void centre_window();
    // Moves the window so that its rows start at `first`, keeping the same rows in sight.
    void move_window(int first);
    // Makes the window hold the source row with a screenful on each side where there is one.
    void bring_into_window(int row);
    void mirror_selection_to_view();
    // A click or key without Shift: the row a later Shift selects from.
    void anchor_at(const QModelIndex& index);
    // Selects from the anchor to the current row, besides what was selected with the anchor.
    void extend_selection();
    void mirror_selection_to_source();

    RowWindowModel* m_window;
    WindowView* m_view;
    QScrollBar* m_bar;
    QItemSelectionModel* m_selection;
    // Set while the widget itself moves the window, the scroll bars or a selection, so that the
    // other side does not follow it again.
    bool m_syncing = false;
    bool m_centring_scheduled = false;
    bool m_kept_place_scheduled = false;
    int m_anchor = -1;
    bool m_base_pending = false;
    QItemSelection m_selection_base;
    std::optional<int> m_kept_top;
    std::optional<int> m_kept_current;
};

}  // namespace ui
