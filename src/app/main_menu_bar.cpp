// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar. An entry whose action is not set yet is shown but does nothing.
#include "app/main_menu_bar.h"

#include <QMenu>
#include <QMenuBar>

namespace app {
namespace {

QMenu* cascade(QMenuBar* bar, const QFont& font, const QString& title) {
    QMenu* menu = bar->addMenu(title);
    menu->setFont(font);
    menu->setTearOffEnabled(false);
    return menu;
}

void entry(QMenu* menu, const QString& text, const std::function<void()>& action) {
    QAction* item = menu->addAction(text);
    if (action) QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
}

}  // namespace

void fill_main_menu_bar(QMenuBar* bar, const QFont& font, bool administrator,
                        const MenuActions& actions) {
    bar->setFont(font);
    QMenu* invoices = cascade(bar, font, QStringLiteral("فاکتور"));
    entry(invoices, QStringLiteral("ثبت فاکتور سریع"), actions.quick_invoice);
    entry(invoices, QStringLiteral("ایجاد فاکتور جدید"), actions.new_invoice);
    entry(invoices, QStringLiteral("مشاهده فاکتورها"), actions.invoices_list);

    QMenu* products = cascade(bar, font, QStringLiteral("محصولات"));
    entry(products, QStringLiteral("مدیریت محصولات"), actions.products);

    QMenu* reports = cascade(bar, font, QStringLiteral("گزارش‌ها"));
    const std::pair<const char16_t*, const char*> report_entries[] = {
        {u"گزارش روزانه", "daily"},   {u"گزارش هفتگی", "weekly"},
        {u"گزارش ماهانه", "monthly"}, {u"گزارش سالانه", "yearly"},
        {u"گزارش سفارشی", "custom"},  {u"گزارش فروش به تفکیک کاربر", "user_sales"},
    };
    for (const auto& [text, type] : report_entries) {
        std::function<void()> run;
        if (actions.reports) {
            const QString report_type = QString::fromLatin1(type);
            run = [report = actions.reports, report_type] { report(report_type); };
        }
        entry(reports, QString::fromUtf16(text), run);
    }

    if (administrator) {
        entry(cascade(bar, font, QStringLiteral("مدیریت کاربران")),
              QStringLiteral("مدیریت کاربران"), actions.users);
        entry(cascade(bar, font, QStringLiteral("تنظیمات کافه")), QStringLiteral("تنظیمات کافه"),
              actions.cafe_settings);
    }
    entry(cascade(bar, font, QStringLiteral("درباره برنامه")), QStringLiteral("درباره برنامه"),
          actions.about);
    entry(cascade(bar, font, QStringLiteral("خروج")), QStringLiteral("خروج از سیستم"),
          actions.logout);
}

}  // namespace app
