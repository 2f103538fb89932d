// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's actions, the cascades that show them, and the keys that open the bar.
#include "app/main_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace app {

// Builds the menu's commands as actions of the main window, lists the same actions in a menu bar,
// and opens that bar from the keyboard. The constructor makes the actions once, filtered by role,
// and each one passes its command to the single callback it was given; fill may then run for every
// new bar. F10 and a lone Alt both end in open_menu_bar, with Alt followed through an
// application-wide event filter and one flag. Apart from this, report commands are mapped to
// report kinds, and other commands give Daily.
reports::ReportKind report_kind_of(MenuCommand command) {
    switch (command) {
        case MenuCommand::WeeklyReport:
            return reports::ReportKind::Weekly;
        case MenuCommand::MonthlyReport:
            return reports::ReportKind::Monthly;
        case MenuCommand::YearlyReport:
            return reports::ReportKind::Yearly;
        case MenuCommand::CustomReport:
            return reports::ReportKind::Custom;
        case MenuCommand::UserSalesReport:
            return reports::ReportKind::UserSales;
        default:
            return reports::ReportKind::Daily;
    }
}

MainMenuCommands::MainMenuCommands(QMainWindow* window, bool administrator,
                                   std::function<void(MenuCommand)> run)
    : QObject(window), m_window(window) {
    for (const MenuEntry& entry : kMenuEntries) {
        // A skipped entry gets no action at all, so for other users neither its shortcut nor its
        // menu line exists.
        if (entry.administrators_only && !administrator) continue;
        auto* action = new QAction(QString::fromUtf16(entry.text), this);
        action->setShortcut(QKeySequence(entry.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        const MenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [run, command] { run(command); });
        // The window itself holds the action, so its shortcut does not depend on a bar being
        // there.
        window->addAction(action);
        m_items.push_back({&entry, action});
    }
    m_open_bar = new QAction(this);
    m_open_bar->setShortcut(QKeySequence(kOpenMenuBarKey));
    m_open_bar->setShortcutContext(Qt::WindowShortcut);
    connect(m_open_bar, &QAction::triggered, this, [this] { open_menu_bar(); });
    window->addAction(m_open_bar);
    // Alt goes to whichever widget has the focus, so only a filter on the application sees every
    // press.
    qApp->installEventFilter(this);
}

MainMenuCommands::~MainMenuCommands() { qApp->removeEventFilter(this); }

void MainMenuCommands::fill(QMenuBar* bar, const QFont& font) const {
    bar->setFont(font);
    QMenu* menu = nullptr;
    QString cascade;
    for (const Item& item : m_items) {
        const QString title = QString::fromUtf16(item.entry->cascade);
        // A new cascade starts when the title differs from the previous item's, so entries of one
        // cascade must stand together in the table. An administrator's 16 items give 7 cascades,
        // another user's 14 give 5.
        if (!menu || title != cascade) {
            menu = bar->addMenu(title);
            menu->setFont(font);
            menu->setTearOffEnabled(false);
            cascade = title;
        }
        menu->addAction(item.action);
    }
}

bool MainMenuCommands::open_menu_bar() const {
    // menuWidget() only reports what is set, whereas menuBar() would create an empty bar on a
    // screen that has none.
    auto* bar = qobject_cast<QMenuBar*>(m_window->menuWidget());
    if (!bar || bar->actions().isEmpty()) return false;
    bar->setFocus(Qt::MenuBarFocusReason);
    bar->setActiveAction(bar->actions().first());
    return true;
}

bool MainMenuCommands::eventFilter(QObject* watched, QEvent* event) {
    // Alt alone, pressed and released in the main window with nothing else between, opens the
    // bar; Alt with another key or a click is left to them.
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) break;
            // Each new key press decides the flag afresh, so Alt followed by F clears it. Alt's
            // own modifier bit is masked out, while Shift or Ctrl held with it rules the press
            // out.
            m_alt_alone = key->key() == Qt::Key_Alt &&
                          (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier &&
                          !QApplication::activePopupWidget() &&
                          QApplication::activeWindow() == m_window;
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat() || !m_alt_alone) break;
            // Cleared before the test, because the filter can see one release again as it passes
            // to parent widgets; one press thus queues one opening.
            m_alt_alone = false;
            if (key->key() == Qt::Key_Alt && QApplication::activeWindow() == m_window &&
                !QApplication::activePopupWidget()) {
                // After the bar's own handling of Alt, which only marks its first title.
                QTimer::singleShot(0, this, [this] {
                    // A popup may have opened between the release and this delayed call.
                    if (!QApplication::activePopupWidget()) open_menu_bar();
                });
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::WindowDeactivate:
            m_alt_alone = false;
            break;
        default:
            break;
    }
    // The event goes on to its receiver; the filter only watches.
    return QObject::eventFilter(watched, event);
}

}  // namespace app
