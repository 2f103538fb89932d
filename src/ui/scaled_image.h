// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a picture chosen by the user at a small size, whatever the size of the file's image.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <variant>

namespace ui {

// Images that cannot be decoded at a reduced size are refused above this many pixels: a
// 20,000 by 20,000 PNG would take many seconds to decode in full.
inline constexpr qint64 kMaxFullDecodePixels = 25'000'000;

// The image at `path` resized to exactly `size` with Lanczos resampling, or the reason it
// could not be read (missing, not an image, broken, too large). The file is decoded at a
// reduced size where its format allows, so memory stays small for any image.
std::variant<QImage, QString> read_scaled_image(const QString& path, QSize size);

}  // namespace ui
