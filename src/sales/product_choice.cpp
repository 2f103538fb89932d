// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the invoice form's drop-down from the worker's read.
#include "sales/product_choice.h"

#include "ui/handler_guard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <algorithm>

namespace sales {
namespace {

// The entries that can be the widest: measuring each of a hundred thousand names would hold the
// screen for over a second, and in the list's font the widest is among the longest few.
QStringList longest_texts(const QStringList& texts) {
    constexpr qsizetype kMeasured = 64;
    if (texts.size() <= kMeasured) return texts;
    QStringList longest = texts;
    std::nth_element(longest.begin(), longest.begin() + kMeasured, longest.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    longest.resize(kMeasured);
    return longest;
}

// Widens the drop-down's list to its longest entry, up to the width of the screen, so no entry
// is cut short; the closed drop-down keeps its own width.
void fit_popup_to_entries(QComboBox* combo, const QStringList& texts) {
    QAbstractItemView* view = combo->view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (const QString& text : longest_texts(texts)) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // Room for the item's margins, the list's frame and its scroll bar.
    const int room = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) +
                     2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view) +
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 8;
    // The list stands in a frame of its own, which must fit the screen too.
    int outside = 0;
    if (auto* container = qobject_cast<QFrame*>(view->parentWidget())) {
        outside += 2 * container->frameWidth();
        if (container->layout()) {
            const QMargins margins = container->layout()->contentsMargins();
            outside += margins.left() + margins.right();
        }
    }
    const QScreen* screen = combo->screen() ? combo->screen() : QGuiApplication::primaryScreen();
    const int screen_width = screen ? screen->availableGeometry().width() : widest + room;
    view->setMinimumWidth(std::min(widest + room, screen_width - outside));
}

}  // namespace

ProductChoice::ProductChoice(const QSqlDatabase& db, QComboBox* combo, const char* operation)
    : QObject(combo), m_combo(combo), m_operation(operation) {
    m_combo->setCurrentIndex(-1);
    m_combo->clearEditText();
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (!m_entries) take(m_watcher.result());
    });
    m_watcher.setFuture(read_products_apart<ProductEntries>(db));
}

const ProductEntries& ProductChoice::entries() {
    if (!m_entries) {
        m_watcher.waitForFinished();
        take(m_watcher.result());
    }
    return *m_entries;
}

void ProductChoice::take(const ProductRead<ProductEntries>& read) {
    if (!read.value) ui::report_unguarded(m_operation.constData(), read.error);
    m_entries =
        read.value ? *read.value : std::make_shared<const ProductEntries>(QList<SaleProduct>{});
    // What was typed while the products were read stays in the entry.
    const QString typed = m_combo->currentText();
    const int cursor = m_combo->lineEdit() ? m_combo->lineEdit()->cursorPosition() : 0;
    const QStringList texts = m_entries->texts();
    m_combo->setModel(new QStringListModel(texts, m_combo));
    fit_popup_to_entries(m_combo, texts);
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(typed);
    if (m_combo->lineEdit()) m_combo->lineEdit()->setCursorPosition(cursor);
    Q_EMIT loaded();
}

}  // namespace sales
