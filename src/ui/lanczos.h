// SPDX-License-Identifier: GPL-3.0-or-later
// Image resampling with the Lanczos-3 filter (Qt's own scaling offers only bilinear).
#pragma once

#include <QImage>

namespace ui {

// The image resampled to exactly width by height pixels (the aspect ratio is not kept).
QImage lanczos_resize(const QImage& source, int width, int height);

}  // namespace ui
