// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the main window's icon among the program's image files.
#pragma once

#include <QString>
#include <ostream>

class QWidget;

namespace app {

// The installed program's pictures live in share/cafe-accounting/ beside bin/.
inline const QString kInstalledResourceFolder = QStringLiteral("../share/cafe-accounting");

// The folder that holds the program's pictures: the program's own folder when they are there
// (the build tree), otherwise share/cafe-accounting/ of the installation the program's folder
// belongs to, when that exists; the program's own folder again when neither has them.
QString find_resource_folder(const QString& program_folder);

// Tries the icon candidates in order (the resource folder's A_Logo.ico, A_Logo.png and logo.png,
// then A_Logo.ico in the working directory, then in `program_folder`, the folder of the
// program's executable), sets the first usable one on `window`, falls back to A_Logo.ico as
// every window's default icon, and writes what happened to `out`. Files are read as pictures
// only when they are regular files (ui::read_picture_file), so a FIFO or device never blocks.
void load_icon(QWidget* window, const QString& resource_folder, const QString& program_folder,
               std::ostream& out);

}  // namespace app
