// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar's entries and their keyboard shortcuts, in the order the bar shows them.
#pragma once

#include "reports/report_periods.h"
#include "sales/payment_keys.h"

#include <QKeyCombination>
#include <QString>

namespace app {

enum class MenuCommand {
    QuickInvoice,
    NewInvoice,
    InvoicesList,
    DayClose,
    Products,
    DailyReport,
    WeeklyReport,
    MonthlyReport,
    YearlyReport,
    CustomReport,
    UserSalesReport,
    CloseReport,
    Users,
    CafeSettings,
    About,
    Logout,
};

struct MenuEntry {
    const char16_t* cascade;
    const char16_t* text;
    MenuCommand command;
    // Ctrl with a Latin letter or a function key, which every keyboard layout keeps.
    QKeyCombination shortcut;
    bool administrators_only;
};

// The one list of the menu's entries and shortcuts; the README's table of keys follows it.
// Each shortcut works on every screen of a logged-in user, not only where the bar is shown.
inline constexpr MenuEntry kMenuEntries[] = {
    {u"فاکتور", u"ثبت فاکتور سریع", MenuCommand::QuickInvoice, Qt::Key_F2, false},
    {u"فاکتور", u"ایجاد فاکتور جدید", MenuCommand::NewInvoice, Qt::CTRL | Qt::Key_N, false},
    {u"فاکتور", u"مشاهده فاکتورها", MenuCommand::InvoicesList, Qt::Key_F3, false},
    {u"فاکتور", u"بستن صندوق", MenuCommand::DayClose, Qt::CTRL | Qt::Key_F3, false},
    {u"محصولات", u"مدیریت محصولات", MenuCommand::Products, Qt::Key_F4, false},
    {u"گزارش‌ها", u"گزارش روزانه", MenuCommand::DailyReport, Qt::Key_F5, false},
    {u"گزارش‌ها", u"گزارش هفتگی", MenuCommand::WeeklyReport, Qt::Key_F6, false},
    {u"گزارش‌ها", u"گزارش ماهانه", MenuCommand::MonthlyReport, Qt::Key_F7, false},
    {u"گزارش‌ها", u"گزارش سالانه", MenuCommand::YearlyReport, Qt::Key_F8, false},
    {u"گزارش‌ها", u"گزارش سفارشی", MenuCommand::CustomReport, Qt::Key_F9, false},
    {u"گزارش‌ها", u"گزارش فروش به تفکیک کاربر", MenuCommand::UserSalesReport, Qt::Key_F11,
     false},
    {u"گزارش‌ها", u"گزارش صندوق", MenuCommand::CloseReport, Qt::CTRL | Qt::Key_F5, false},
    {u"مدیریت کاربران", u"مدیریت کاربران", MenuCommand::Users, Qt::Key_F12, true},
    {u"تنظیمات کافه", u"تنظیمات کافه", MenuCommand::CafeSettings, Qt::CTRL | Qt::Key_F12, true},
    {u"درباره برنامه", u"درباره برنامه", MenuCommand::About, Qt::Key_F1, false},
    {u"خروج", u"خروج از سیستم", MenuCommand::Logout, Qt::CTRL | Qt::Key_Q, false},
};

// The key that opens the bar's first cascade, as Alt pressed and released alone does.
inline constexpr QKeyCombination kOpenMenuBarKey = Qt::Key_F10;

// The invoice screens' payment keys belong to the same table of keys: no menu key may take one.
constexpr bool menu_keys_leave_payment_keys_free() {
    for (QKeyCombination payment_key : sales::kPaymentKeys) {
        if (payment_key == kOpenMenuBarKey) return false;
        for (const MenuEntry& entry : kMenuEntries) {
            if (entry.shortcut == payment_key) return false;
        }
    }
    return true;
}
static_assert(menu_keys_leave_payment_keys_free(), "a menu key takes a payment key");

// The report a report entry runs (the daily report for an entry that is not a report).
reports::ReportKind report_kind_of(MenuCommand command);

}  // namespace app
