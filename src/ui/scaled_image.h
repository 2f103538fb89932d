// SPDX-License-Identifier: GPL-3.0-or-later
// Reading picture files safely (never waiting on a special file) and at a small size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <variant>

namespace ui {

// Images that cannot be decoded at a reduced size are refused above this many pixels: a
// 20,000 by 20,000 PNG would take many seconds to decode in full.
inline constexpr qint64 kMaxFullDecodePixels = 25'000'000;

// No picture the program shows (logo, icon) comes from a larger file or takes longer to read.
inline constexpr qint64 kMaxPictureFileBytes = 10 * 1024 * 1024;
inline constexpr int kMaxPictureReadMilliseconds = 2000;

// The contents of the picture file at `path`, or the reason they cannot be read. Only a regular
// file is read: a FIFO, a device or a folder is refused at once without waiting on it, and so is
// a file over kMaxPictureFileBytes or one whose reading outlasts kMaxPictureReadMilliseconds.
std::variant<QByteArray, QString> read_picture_file(const QString& path);

// The image at `path` resized to exactly `size` with Lanczos resampling, or the reason it
// could not be read (missing, not a regular file, not an image, broken, too large). The file is
// decoded at a reduced size where its format allows, so memory stays small for any image.
std::variant<QImage, QString> read_scaled_image(const QString& path, QSize size);

}  // namespace ui
