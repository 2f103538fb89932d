// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the per-user settings file.
#include "app/settings_file.h"

#include "app/command_line.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace app {
namespace {

// QSettings reads an unquoted value with commas as a list; the text is the line as written.
QString text_of(const QSettings& settings, const QString& key) {
    return settings.value(key).toStringList().join(QLatin1Char(',')).trimmed();
}

}  // namespace

QString settings_file_path() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(kApplicationName + QLatin1Char('/') + kApplicationName +
                                 QStringLiteral(".conf"));
}

SettingsFile read_settings_file() {
    const QSettings settings(settings_file_path(), QSettings::IniFormat);
    return SettingsFile{text_of(settings, QStringLiteral("server")),
                        text_of(settings, QStringLiteral("till"))};
}

}  // namespace app
