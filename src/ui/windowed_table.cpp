// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed table: the view over its window, the scroll bar over every row, and the selection
// held on the source's rows.
#include "ui/windowed_table.h"

#include "ui/row_window_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace ui {

// The table view inside the widget: its cursor keys reach rows outside its window.
class WindowView : public QTableView {
  public:
    explicit WindowView(WindowedTable* table) : m_table(table) {}

    // Scrolls to the window's row at once: the view lays out rows the window just gained
    // first, which it would otherwise do only on its next turn.
    void scroll_to_window_row(int row) {
        updateGeometries();
        verticalScrollBar()->setValue(row);
    }

    // A click or a key without Shift or Ctrl starts a new selection: what was selected outside
    // the window goes too.
    mutable bool clears_selection = false;

    void selectAll() override {
        const QAbstractItemModel* source = m_table->m_window->source();
        if (source->rowCount() == 0 || source->columnCount() == 0) return;
        m_table->m_selection->select(
            QItemSelection(source->index(0, 0),
                           source->index(source->rowCount() - 1, source->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
    }

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QAbstractItemModel* source = m_table->m_window->source();
        const int rows = source->rowCount();
        if (rows == 0) return {};
        // The list selects whole rows, so Home and End go to the first and the last row, as in
        // a list, rather than to the first and last cell of the row.
        if (action == MoveHome || action == MoveEnd) {
            const int row = action == MoveHome ? 0 : rows - 1;
            const int column = std::max(0, currentIndex().column());
            m_table->bring_into_window(row);
            return m_table->m_window->from_source(source->index(row, column));
        }
        // A current row scrolled out of the window comes back into it before the step from it.
        const int current = m_table->current_row();
        if (current >= 0) m_table->bring_into_window(current);
        return QTableView::moveCursor(action, modifiers);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const QItemSelectionModel::SelectionFlags command =
            QTableView::selectionCommand(index, event);
        clears_selection = command.testFlag(QItemSelectionModel::Clear);
        const bool pressed = event && (event->type() == QEvent::KeyPress ||
                                       event->type() == QEvent::MouseButtonPress);
        const bool shifted =
            pressed && static_cast<const QInputEvent*>(event)->modifiers() & Qt::ShiftModifier;
        extends_selection = shifted && command.testFlag(QItemSelectionModel::Current);
        if (pressed && !extends_selection) m_table->anchor_at(index);
        if (extends_selection && m_table->m_anchor < 0) m_table->m_anchor = m_table->current_row();
        return command;
    }

    // Shift with a key or a click selects from the anchor on the list's rows: the view's own
    // anchor is a row of the window, which may show another invoice by now.
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
        if (std::exchange(extends_selection, false)) {
            m_table->extend_selection();
        } else {
            QTableView::setSelection(rect, command);
        }
    }
    mutable bool extends_selection = false;

    // What the user does with the list ends any wait to show a kept place. A key or a notch
    // may come before the window was centred after the last one: it is centred first, so the
    // step never meets the window's edge.
    void keyPressEvent(QKeyEvent* event) override {
        m_table->forget_kept_place();
        m_table->centre_window();
        QTableView::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        m_table->forget_kept_place();
        m_table->centre_window();
        QTableView::wheelEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_table->forget_kept_place();
        QTableView::mousePressEvent(event);
    }

  private:
    WindowedTable* m_table;
};

WindowedTable::WindowedTable(QAbstractItemModel* source, QWidget* parent, int window_rows)
    : QFrame(parent),
      m_window(new RowWindowModel(source, window_rows, this)),
      m_view(new WindowView(this)),
      m_bar(new QScrollBar(Qt::Vertical)),
      m_selection(new QItemSelectionModel(source, this)) {
    // The frame is drawn round the view and the scroll bar together, as around a plain table.
    setFrameShape(m_view->frameShape());
    setFrameShadow(m_view->frameShadow());
    m_view->setFrameShape(QFrame::NoFrame);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    // Right to left, the view is at the right and the scroll bar at the left side.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_bar);
    setFocusProxy(m_view);

    m_view->setModel(m_window);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row has one line of the same height: a row's place is its number times the height.
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_view->fontMetrics().height() + 8);

    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &WindowedTable::view_scrolled);
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &WindowedTable::update_range);
    connect(m_bar, &QScrollBar::valueChanged, this, &WindowedTable::bar_moved);
    connect(m_bar, &QScrollBar::actionTriggered, this, &WindowedTable::forget_kept_place);

    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_anchor = -1;
        m_selection_base.clear();
        const bool was = std::exchange(m_syncing, true);
        m_view->scroll_to_window_row(0);
        m_bar->setValue(0);
        m_syncing = was;
        update_range();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, &WindowedTable::update_range);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &WindowedTable::update_range);
    connect(source, &QAbstractItemModel::layoutChanged, this, &WindowedTable::update_range);

    QItemSelectionModel* shown = m_view->selectionModel();
    connect(shown, &QItemSelectionModel::selectionChanged, this,
            &WindowedTable::mirror_selection_to_source);
    connect(shown, &QItemSelectionModel::currentChanged, this,
            &WindowedTable::mirror_selection_to_source);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_syncing) mirror_selection_to_view();
    });
    connect(m_selection, &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_syncing) mirror_selection_to_view();
    });
    update_range();
}

QTableView* WindowedTable::view() const { return m_view; }

int WindowedTable::top_row() const {
    return m_window->first() + m_view->verticalScrollBar()->value();
}

int WindowedTable::current_row() const {
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int WindowedTable::first_selected_row() const {
    int first = -1;
    for (const QItemSelectionRange& range : m_selection->selection()) {
        if (first < 0 || range.top() < first) first = range.top();
    }
    return first;
}

QModelIndex WindowedTable::shown_index(const QModelIndex& source) {
    if (!source.isValid()) return {};
    const int fit = rows_in_sight();
    if (source.row() < top_row() || source.row() >= top_row() + fit) {
        scroll_to_top_row(source.row() - fit / 2);
    }
    return m_window->from_source(source);
}

void WindowedTable::scroll_to_top_row(int row) {
    m_bar->setValue(std::clamp(row, 0, m_bar->maximum()));
}

void WindowedTable::keep_place_through_reset() {
    m_kept_top = top_row();
    if (current_row() >= 0) m_kept_current = current_row();
}

void WindowedTable::forget_kept_place() {
    m_kept_top.reset();
    m_kept_current.reset();
}

int WindowedTable::rows_in_sight() const {
    return std::max(1,
                    m_view->viewport()->height() / m_view->verticalHeader()->defaultSectionSize());
}

void WindowedTable::update_range() {
    const int rows = m_window->source()->rowCount();
    const int fit = rows_in_sight();
    const bool was = std::exchange(m_syncing, true);
    m_bar->setRange(0, std::max(0, rows - fit));
    m_bar->setPageStep(fit);
    // Inside a move of the widget's own, the move sets the value once the view has followed.
    if (!was) m_bar->setValue(top_row());
    m_syncing = was;
    // Shown on the event loop's next turn, when the view has laid out the rows it gained.
    if ((m_kept_top || m_kept_current) && !std::exchange(m_kept_place_scheduled, true)) {
        QTimer::singleShot(0, this, &WindowedTable::apply_kept_place);
    }
}

void WindowedTable::apply_kept_place() {
    m_kept_place_scheduled = false;
    const QAbstractItemModel* source = m_window->source();
    if (m_kept_top) {
        const bool reached = *m_kept_top <= m_bar->maximum();
        scroll_to_top_row(*m_kept_top);
        if (reached) m_kept_top.reset();
    }
    if (m_kept_current && *m_kept_current < source->rowCount()) {
        const int row = *std::exchange(m_kept_current, std::nullopt);
        m_selection->setCurrentIndex(
            source->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void WindowedTable::bar_moved(int value) {
    if (m_syncing) return;
    const int fit = rows_in_sight();
    const bool was = std::exchange(m_syncing, true);
    const int first = m_window->first();
    if (value < first || value + fit > first + m_window->rowCount()) {
        // A jump: the window is centred on the rows now in sight.
        m_window->move_to(value - (m_window->capacity() - fit) / 2);
        mirror_selection_to_view();
    }
    m_view->scroll_to_window_row(value - m_window->first());
    // Where the view could not go as far (the last rows), the scroll bar shows where it went.
    m_bar->setValue(top_row());
    m_syncing = was;
    schedule_centring();
}

void WindowedTable::view_scrolled(int value) {
    if (m_syncing) return;
    const bool was = std::exchange(m_syncing, true);
    m_bar->setValue(m_window->first() + value);
    m_syncing = was;
    schedule_centring();
}

void WindowedTable::schedule_centring() {
    if (m_centring_scheduled) return;
    m_centring_scheduled = true;
    // After the key, wheel or drag is handled whole: the view's current row and selection are
    // then those of the step.
    QTimer::singleShot(0, this, &WindowedTable::centre_window);
}

void WindowedTable::centre_window() {
    m_centring_scheduled = false;
    const int fit = rows_in_sight();
    const int top = top_row();
    const int first = m_window->first();
    const bool near_start = first > 0 && top - first < fit;
    const bool near_end =
        first < m_window->last_first() && first + m_window->rowCount() - (top + fit) < fit;
    if (near_start || near_end) move_window(top - (m_window->capacity() - fit) / 2);
}

void WindowedTable::bring_into_window(int row) {
    const int fit = rows_in_sight();
    const int first = m_window->first();
    const bool room_before = first == 0 || row - first >= fit;
    const bool room_after =
        first == m_window->last_first() || first + m_window->rowCount() - 1 - row >= fit;
    if (!room_before || !room_after) move_window(row - m_window->capacity() / 2);
}

void WindowedTable::move_window(int first) {
    const int top = top_row();
    const bool was = std::exchange(m_syncing, true);
    m_window->move_to(first);
    m_view->scroll_to_window_row(top - m_window->first());
    mirror_selection_to_view();
    m_bar->setValue(top_row());
    m_syncing = was;
}

void WindowedTable::mirror_selection_to_view() {
    const int first = m_window->first();
    const int last = first + m_window->rowCount() - 1;
    QItemSelection shown;
    for (const QItemSelectionRange& range : m_selection->selection()) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top > bottom) continue;
        shown.select(m_window->index(top - first, range.left()),
                     m_window->index(bottom - first, range.right()));
    }
    const bool was = std::exchange(m_syncing, true);
    // The view keeps the rows in sight: it does not scroll to its current row as it moves.
    const bool scrolls = m_view->hasAutoScroll();
    m_view->setAutoScroll(false);
    QItemSelectionModel* view_selection = m_view->selectionModel();
    view_selection->select(shown, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = m_window->from_source(m_selection->currentIndex());
    if (current.isValid()) {
        view_selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    } else {
        view_selection->clearCurrentIndex();
    }
    m_view->setAutoScroll(scrolls);
    m_syncing = was;
}

void WindowedTable::anchor_at(const QModelIndex& index) {
    const QModelIndex source = m_window->to_source(index);
    m_anchor = source.isValid() ? source.row() : -1;
    m_base_pending = true;
}

void WindowedTable::extend_selection() {
    const QAbstractItemModel* source = m_window->source();
    const int current = current_row();
    if (m_anchor < 0 || current < 0 || m_anchor >= source->rowCount()) return;
    QItemSelection selection = m_selection_base;
    selection.merge(
        QItemSelection(source->index(std::min(m_anchor, current), 0),
                       source->index(std::max(m_anchor, current), source->columnCount() - 1)),
        QItemSelectionModel::Select);
    const bool was = std::exchange(m_syncing, true);
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = was;
    mirror_selection_to_view();
}

void WindowedTable::mirror_selection_to_source() {
    if (m_syncing) return;
    WindowView* view = m_view;
    const QAbstractItemModel* source = m_window->source();
    const int first = m_window->first();
    const int last = first + m_window->rowCount() - 1;
    QItemSelection merged;
    // What is selected outside the window stays, unless the view's step began a new selection.
    if (!std::exchange(view->clears_selection, false)) {
        for (const QItemSelectionRange& range : m_selection->selection()) {
            if (range.top() < first) {
                merged.select(source->index(range.top(), range.left()),
                              source->index(std::min(range.bottom(), first - 1), range.right()));
            }
            if (range.bottom() > last) {
                merged.select(source->index(std::max(range.top(), last + 1), range.left()),
                              source->index(range.bottom(), range.right()));
            }
        }
    }
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        merged.select(source->index(first + range.top(), range.left()),
                      source->index(first + range.bottom(), range.right()));
    }
    const bool was = std::exchange(m_syncing, true);
    m_selection->select(merged, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = m_window->to_source(m_view->selectionModel()->currentIndex());
    if (current.isValid()) m_selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_syncing = was;
    // What the click or key that set the anchor selected stays under a range drawn from it.
    if (std::exchange(m_base_pending, false)) m_selection_base = m_selection->selection();
}

}  // namespace ui
