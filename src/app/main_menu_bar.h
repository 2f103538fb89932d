// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's entries as actions of the main window, and the menu bar that shows them.
#pragma once

#include "app/menu_entries.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QFont;
class QMainWindow;
class QMenuBar;

namespace app {

// Lives from a login to its logout. Each entry the user's role admits is an action of the main
// window, so its shortcut works on every screen; the bar, built anew on each main screen, shows
// the same actions with their shortcuts. F10, or Alt pressed and released alone, opens the
// bar's first cascade while a bar is on show.
class MainMenuCommands : public QObject {
    Q_OBJECT
  public:
    MainMenuCommands(QMainWindow* window, bool administrator, std::function<void(MenuCommand)> run);
    ~MainMenuCommands() override;

    void fill(QMenuBar* bar, const QFont& font) const;
    // Opens the first cascade of the window's menu bar; false when there is none.
    bool open_menu_bar() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Item {
        const MenuEntry* entry;
        QAction* action;
    };
    QMainWindow* m_window;
    std::vector<Item> m_items;
    QAction* m_open_bar = nullptr;
    // Alt has been pressed and nothing else since.
    bool m_alt_alone = false;
};

}  // namespace app
