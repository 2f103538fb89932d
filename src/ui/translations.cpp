// SPDX-License-Identifier: GPL-3.0-or-later
// Loading Qt's Persian translation.
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {
namespace {

const QString kQtBaseFile = QStringLiteral("qtbase_fa.qm");

}  // namespace

QString qt_translation_path() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1Char('/') + kQtBaseFile;
}

bool install_qt_translation() {
    static bool loaded = [] {
        // Owned by the application, so it lives as long as the texts it translates are shown.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(qt_translation_path())) {
            delete translator;
            return false;
        }
        return QCoreApplication::installTranslator(translator);
    }();
    return loaded;
}

}  // namespace ui
