// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop URL opener.
#include "ui/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui {

void DesktopUrlOpener::open_url(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace ui
