// SPDX-License-Identifier: GPL-3.0-or-later
// The product edit dialog.
#include "catalog/product_edit_dialog.h"

#include "ui/handler_guard.h"
#include "ui/screen_layout.h"
#include "ui/window_placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace catalog {
namespace {

// Shows a small form with one product's name and price and hands the typed texts to the catalogue,
// which makes all the checks. A refusal is shown and leaves the form open for correction; a
// success is signalled, confirmed in a message, and closes the form.
constexpr int kWidth = 350;
constexpr int kHeight = 250;

}  // namespace

// The context is kept by reference and read again at saving, so it must outlive the dialog.
ProductEditDialog::ProductEditDialog(ui::Context& context, qint64 product_id, const QString& name,
                                     const QString& price_text)
    : QDialog(context.main_window),
      m_context(context),
      m_catalog(context.db),
      m_product_id(product_id) {
    setObjectName(QStringLiteral("product_edit_dialog"));
    setWindowTitle(QStringLiteral("ویرایش محصول"));
    // Closing destroys the dialog, so it must be created with new, and a pointer kept to it is
    // invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The spacing goes both above and below the widget, and neighbours add up: 10 under a label
    // and 5 over its entry leave 15 between them.
    auto add = [&](QWidget* widget, int spacing) {
        layout->addSpacing(spacing);
        layout->addWidget(widget, 0, Qt::AlignHCenter);
        layout->addSpacing(spacing);
    };

    auto* name_label = new QLabel(QStringLiteral("نام محصول:"));
    name_label->setFont(context.fonts.farsi_font);
    add(name_label, 10);
    m_name_entry =
        ui::create_entry(QStringLiteral("edit_name_entry"), context.fonts.farsi_font, 30, name);
    add(m_name_entry, 5);

    auto* price_label = new QLabel(QStringLiteral("قیمت (تومان):"));
    price_label->setFont(context.fonts.farsi_font);
    add(price_label, 10);
    m_price_entry = ui::create_entry(QStringLiteral("edit_price_entry"), context.fonts.farsi_font,
                                     15, price_text);
    add(m_price_entry, 5);

    // The main action: Return in either entry saves.
    auto* save_button = new QPushButton(QStringLiteral("ذخیره تغییرات"));
    save_button->setDefault(true);
    connect(save_button, &QPushButton::clicked, this, &ProductEditDialog::save_edit);
    add(save_button, 20);
    // Takes up the spare height, so the fields stay together at the top.
    layout->addStretch(1);

    ui::center_on_screen(this, kWidth, kHeight);
}

// Takes the user from the session at the moment of saving, not from when the dialog was opened.
void ProductEditDialog::save_edit() {
    ui::run_unguarded("save_edit", [&] {
        const Refusal refusal =
            m_catalog.update(m_product_id, m_name_entry->text(), m_price_entry->text(),
                             m_context.session.current_user);
        if (refusal) {
            m_context.dialogs.error(ui::kErrorTitle, *refusal);
            return;
        }
        // Emitted before the message box, so listeners hear of the change without waiting for the
        // user to dismiss it.
        Q_EMIT product_saved();
        m_context.dialogs.information(ui::kSuccessTitle,
                                      QStringLiteral("محصول با موفقیت ویرایش شد"));
        close();
    });
}

}  // namespace catalog
