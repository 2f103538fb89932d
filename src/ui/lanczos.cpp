// SPDX-License-Identifier: GPL-3.0-or-later
// Separable Lanczos-3 resampling: rows first, then columns, in premultiplied ARGB so that
// transparent pixels do not bleed their colour into their neighbours.
#include "ui/lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {
namespace {

// Resizes an image in two one-dimensional passes that share one table builder. contributions()
// turns a source and a target length into normalised weights for each target index;
// lanczos_resize() applies one such table along the lines and a second one down the columns. The
// result between the passes stays in unrounded doubles, so rounding and clamping happen once, when
// the output pixel is packed.
constexpr double kLobes = 3.0;

double lanczos(double x) {
    x = std::fabs(x);
    // The formula below is 0/0 at zero; its limit there is 1.
    if (x < 1e-9) return 1.0;
    if (x >= kLobes) return 0.0;
    const double pi_x = std::numbers::pi * x;
    return kLobes * std::sin(pi_x) * std::sin(pi_x / kLobes) / (pi_x * pi_x);
}

struct Contribution {
    int first = 0;
    std::vector<double> weights;
};

// For each destination index, the source indices it reads and their normalised weights.
std::vector<Contribution> contributions(int source_size, int target_size) {
    const double scale = static_cast<double>(target_size) / source_size;
    // Shrinking 100 pixels to 25 gives a scale of 0.25, a filter_scale of 4 and a support of 12
    // source pixels on either side; enlarging keeps the support at 3.
    const double filter_scale = std::max(1.0, 1.0 / scale);  // widen the filter when shrinking
    const double support = kLobes * filter_scale;
    std::vector<Contribution> result(target_size);
    for (int i = 0; i < target_size; ++i) {
        // Maps pixel centres, not corners, so both images line up at their edges: from 4 pixels to
        // 2, target 0 centres on 0.5, midway between source 0 and 1.
        const double centre = (i + 0.5) / scale - 0.5;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + support)));
        Contribution& c = result[i];
        c.first = first;
        double sum = 0;
        for (int s = first; s <= last; ++s) {
            const double w = lanczos((s - centre) / filter_scale);
            c.weights.push_back(w);
            sum += w;
        }
        // Cutting the filter off at the image's edge changes the sum of its weights; dividing by
        // it keeps a flat colour flat.
        if (sum != 0) {
            for (double& w : c.weights) w /= sum;
        }
    }
    return result;
}

using Pixels = std::vector<double>;  // 4 channels a pixel: b, g, r, a (premultiplied)

}  // namespace

QImage lanczos_resize(const QImage& source, int width, int height) {
    // Also keeps the divisions in contributions() away from zero.
    if (source.isNull() || width <= 0 || height <= 0) return QImage();
    const QImage input = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = input.width();
    const int sh = input.height();

    const auto horizontal = contributions(sw, width);
    // Already the target width, but still the source height.
    Pixels rows(static_cast<std::size_t>(width) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(input.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Contribution& c = horizontal[x];
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = line[c.first + static_cast<int>(k)];
                const double w = c.weights[k];
                acc[0] += w * qBlue(p);
                acc[1] += w * qGreen(p);
                acc[2] += w * qRed(p);
                acc[3] += w * qAlpha(p);
            }
            std::copy(acc, acc + 4, rows.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
        }
    }

    const auto vertical = contributions(sh, height);
    QImage output(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const Contribution& c = vertical[y];
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const std::size_t at =
                    (static_cast<std::size_t>(c.first + static_cast<int>(k)) * width + x) * 4;
                for (int ch = 0; ch < 4; ++ch) acc[ch] += c.weights[k] * rows[at + ch];
            }
            // The filter's negative lobes can carry a sum out of range beside a sharp edge: 260.4
            // becomes 255 and -3.2 becomes 0.
            auto clamp = [](double v) {
                return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
            };
            // Alpha comes first because it caps the three colours.
            const int a = clamp(acc[3]);
            // Ringing may push a premultiplied channel above its alpha; keep the pixel valid.
            line[x] = qRgba(std::min(clamp(acc[2]), a), std::min(clamp(acc[1]), a),
                            std::min(clamp(acc[0]), a), a);
        }
    }
    return output.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace ui
