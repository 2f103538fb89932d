// SPDX-License-Identifier: GPL-3.0-or-later
// Reading pictures at a small size.
#include "ui/scaled_image.h"

#include "ui/lanczos.h"

#include <QImageReader>
#include <algorithm>

namespace ui {
namespace {

// Decoding at a few times the wanted size leaves the Lanczos filter real detail to work with.
constexpr int kOversample = 4;

}  // namespace

std::variant<QImage, QString> read_scaled_image(const QString& path, QSize size) {
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid()) {
        // JPEG files decode straight to a fraction of their size; the other formats are
        // decoded whole and only then reduced.
        const bool decodes_reduced = reader.format() == "jpeg";
        if (!decodes_reduced && qint64(full.width()) * full.height() > kMaxFullDecodePixels) {
            return QStringLiteral("image of %1 x %2 pixels is too large")
                .arg(full.width())
                .arg(full.height());
        }
        const QSize reduced(std::min(full.width(), size.width() * kOversample),
                            std::min(full.height(), size.height() * kOversample));
        if (reduced != full) reader.setScaledSize(reduced);
    }
    const QImage image = reader.read();
    if (image.isNull()) return reader.errorString();
    return lanczos_resize(image, size.width(), size.height());
}

}  // namespace ui
