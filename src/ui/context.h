// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen needs from the application: the database, the session and the interfaces to
// the outside world.
#pragma once

#include "store/cafe_settings.h"
#include "store/clock.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/url_opener.h"

#include <QSqlDatabase>

class QWidget;

namespace ui {

struct Context {
    QSqlDatabase db;
    store::Session& session;
    Dialogs& dialogs;
    store::Clock& clock;
    UrlOpener& urls;
    Fonts fonts;
    QWidget* main_window = nullptr;  // parent of every dialog
};

}  // namespace ui
