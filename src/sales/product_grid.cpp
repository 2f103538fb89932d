// SPDX-License-Identifier: GPL-3.0-or-later
// The product grid of the quick invoice screen.
#include "sales/product_grid.h"

#include "sales/sale_rules.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace sales {
namespace {

// Shows products as rows of three cards, building strips only for the rows in view. A new list or
// a viewport resize goes through relayout, which sizes the whole content frame and then binds the
// visible rows; scrolling binds them directly. Strips are reused by their place in the view, so
// their products change as it moves. Counters come from the quantity callback.
constexpr int kNoMatchHeight = 100;
constexpr int kNoMatchMargin = 20;

}  // namespace

ProductGrid::ProductGrid(QScrollArea* canvas, QuantityOf quantity_of, QObject* parent)
    : QObject(parent), m_canvas(canvas), m_quantity_of(std::move(quantity_of)) {
    m_frame = new QWidget;
    m_frame->setObjectName(QStringLiteral("products_scrollable_frame"));
    // The canvas is laid out left to right to keep its scroll bar at the right; the cards
    // themselves stay right to left.
    m_frame->setLayoutDirection(Qt::RightToLeft);
    ui::set_background(m_frame, ui::colors::kWhite);
    // The frame keeps the size relayout gives it, and that size sets the scroll range.
    m_canvas->setWidgetResizable(false);
    m_canvas->setWidget(m_frame);

    m_no_match = new QLabel(QStringLiteral("محصولی یافت نشد"), m_frame);
    m_no_match->setObjectName(QStringLiteral("no_products_label"));
    m_no_match->setFont(ui::tahoma(12));
    m_no_match->setAlignment(Qt::AlignCenter);
    m_no_match->setStyleSheet(QStringLiteral("color: #7f8c8d; background: white;"));
    m_no_match->hide();

    m_canvas->viewport()->installEventFilter(this);
    connect(m_canvas->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ProductGrid::bind_rows_in_view);
}

void ProductGrid::set_products(QList<SaleProduct> products) {
    m_products = std::move(products);
    m_filled = true;
    relayout();
}

// Rounds up to whole rows: 7 products give (7 + 2) / 3 = 3, and none give 0.
int ProductGrid::row_count() const { return static_cast<int>((m_products.size() + 2) / 3); }

void ProductGrid::relayout() {
    const int width = m_canvas->viewport()->width();
    const int height =
        m_products.isEmpty() ? kNoMatchHeight + 2 * kNoMatchMargin : row_count() * kRowPitch;
    // Set before the resize: a shorter frame can pull the scroll bar's value back, which runs
    // bind_rows_in_view at once with this width.
    m_card_width = card_width(width);
    m_frame->resize(width, height);
    // Before the products first arrive the area stays blank rather than say none were found.
    m_no_match->setVisible(m_filled && m_products.isEmpty());
    m_no_match->setGeometry(0, kNoMatchMargin, width, kNoMatchHeight);
    bind_rows_in_view();
}

CardRow* ProductGrid::pooled_row(int slot) {
    // Strips are added on demand and kept, so each card's signals are connected once, however
    // often it is bound again.
    while (m_rows.size() <= slot) {
        auto* row = new CardRow(m_frame);
        for (int i = 0; i < 3; ++i) {
            connect(row->card(i), &ProductCard::increase_requested, this,
                    &ProductGrid::increase_requested);
            connect(row->card(i), &ProductCard::decrease_requested, this,
                    &ProductGrid::decrease_requested);
        }
        m_rows.append(row);
    }
    return m_rows[slot];
}

void ProductGrid::bind_rows_in_view() {
    const int top = m_canvas->verticalScrollBar()->value();
    const int view_height = std::max(1, m_canvas->viewport()->height());
    const int first = top / kRowPitch;
    // With a scroll value of 300 and a view 500 high, rows 300 / 140 = 2 to 800 / 140 = 5 are
    // bound. An empty list makes this -1, so the loop is skipped and every strip is hidden.
    const int last = std::min(row_count() - 1, (top + view_height) / kRowPitch);
    const int width = m_frame->width();
    int slot = 0;
    for (int r = first; r <= last; ++r, ++slot) {
        CardRow* row = pooled_row(slot);
        const qsizetype begin = static_cast<qsizetype>(r) * 3;
        const int cards = static_cast<int>(std::min<qsizetype>(3, m_products.size() - begin));
        for (int i = 0; i < cards; ++i) {
            const SaleProduct& product = m_products[begin + i];
            row->card(i)->bind(product, m_quantity_of(product.id));
        }
        row->show_cards(cards);
        row->set_card_width(m_card_width);
        row->setGeometry(10, r * kRowPitch + 5, std::max(0, width - 20), kRowPitch - 10);
        row->show();
    }
    for (; slot < m_rows.size(); ++slot) m_rows[slot]->hide();
}

void ProductGrid::refresh_quantities() {
    for (CardRow* row : m_rows) {
        // Hidden strips and cards may still hold an earlier product; bind gives them a fresh count
        // before they show again.
        if (row->isHidden()) continue;
        for (int i = 0; i < 3; ++i) {
            ProductCard* card = row->card(i);
            if (!card->isHidden()) card->set_quantity(m_quantity_of(card->product_id()));
        }
    }
}

bool ProductGrid::eventFilter(QObject* watched, QEvent* event) {
    // The base call returns false, so the viewport still handles its own resize.
    if (watched == m_canvas->viewport() && event->type() == QEvent::Resize) relayout();
    return QObject::eventFilter(watched, event);
}

}  // namespace sales
