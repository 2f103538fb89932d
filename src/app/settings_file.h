// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user settings file, ~/.config/cafe-accounting/cafe-accounting.conf, which the user
// writes: where a till finds its server and which till it is.
#pragma once

#include <QString>

namespace app {

// The file's values as written; an empty text for a key that is missing.
struct SettingsFile {
    QString server;  // the key `server`: a postgresql:// URL
    QString till;    // the key `till`: the till code, 1-99
};

// The file's path, in the user's configuration folder ($XDG_CONFIG_HOME, by default
// ~/.config).
QString settings_file_path();

// Reads the file (QSettings' INI form); a missing file gives empty values.
SettingsFile read_settings_file();

}  // namespace app
