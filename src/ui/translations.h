// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own Persian texts, for the toolkit's dialogs, buttons and context menus.
#pragma once

#include <QString>

namespace ui {

// The folder and file Qt's Persian translation is read from.
QString qt_translation_path();

// Loads Qt's Persian translation (qtbase_fa.qm from the Qt translations folder) into the
// application, once per run, so the file dialogs, the OK and Cancel of standard dialogs and the
// context menus of entries speak Persian. Returns false when the file cannot be loaded; the
// toolkit then stays English and nothing else changes.
bool install_qt_translation();

}  // namespace ui
