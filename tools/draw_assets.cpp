// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon and credit logo: `draw_assets FOLDER` writes A_Logo.png, A_Logo.ico
// and logo.png there, and the desktop icon in the sizes of the hicolor theme under
// FOLDER/hicolor/NxN/apps/cafe-accounting.png (and .svg under scalable/). The pictures in assets/
// were made with it.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A coffee cup on a blue rounded square.
QImage draw_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 256.0;
    QLinearGradient background(0, 0, 0, size);
    background.setColorAt(0, QColor(0x34, 0x98, 0xdb));
    background.setColorAt(1, QColor(0x2c, 0x3e, 0x50));
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(8 * s, 8 * s, 240 * s, 240 * s), 48 * s, 48 * s);

    p.setBrush(QColor(0xff, 0xff, 0xff));
    QPainterPath cup;
    cup.moveTo(60 * s, 100 * s);
    cup.lineTo(172 * s, 100 * s);
    cup.lineTo(160 * s, 190 * s);
    cup.quadTo(156 * s, 206 * s, 140 * s, 206 * s);
    cup.lineTo(92 * s, 206 * s);
    cup.quadTo(76 * s, 206 * s, 72 * s, 190 * s);
    cup.closeSubpath();
    p.drawPath(cup);
    QPen handle(QColor(0xff, 0xff, 0xff), 14 * s);
    p.setPen(handle);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(150 * s, 118 * s, 56 * s, 52 * s), -90 * 16, 180 * 16);
    QPen steam(QColor(0xec, 0xf0, 0xf1), 9 * s, Qt::SolidLine, Qt::RoundCap);
    p.setPen(steam);
    for (int i = 0; i < 3; ++i) {
        const double x = (88 + 28 * i) * s;
        QPainterPath wave;
        wave.moveTo(x, 86 * s);
        wave.cubicTo(x - 12 * s, 70 * s, x + 12 * s, 58 * s, x, 40 * s);
        p.drawPath(wave);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0x7e, 0x22));
    p.drawRect(QRectF(66 * s, 112 * s, 100 * s, 14 * s));
    return image;
}

// The same icon as a vector picture for the scalable size of the icon theme, in the 256-unit
// coordinates draw_icon scales from.
QByteArray icon_svg() {
    QByteArray waves;
    for (int i = 0; i < 3; ++i) {
        const int x = 88 + 28 * i;
        waves += QStringLiteral("  <path d=\"M%1 86 C%2 70 %3 58 %1 40\"/>\n")
                     .arg(x)
                     .arg(x - 12)
                     .arg(x + 12)
                     .toUtf8();
    }
    return R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
 <defs>
  <linearGradient id="background" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="256">
   <stop offset="0" stop-color="#3498db"/>
   <stop offset="1" stop-color="#2c3e50"/>
  </linearGradient>
 </defs>
 <rect x="8" y="8" width="240" height="240" rx="48" ry="48" fill="url(#background)"/>
 <path d="M60 100 L172 100 L160 190 Q156 206 140 206 L92 206 Q76 206 72 190 Z" fill="#ffffff"/>
 <path d="M178 170 A28 26 0 0 0 178 118" fill="none" stroke="#ffffff" stroke-width="14"/>
 <g fill="none" stroke="#ecf0f1" stroke-width="9" stroke-linecap="round">
)svg" + waves +
           R"svg( </g>
 <rect x="66" y="112" width="100" height="14" fill="#e67e22"/>
</svg>
)svg";
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    draw_icon(256).save(folder.filePath(QStringLiteral("A_Logo.png")));
    draw_icon(64).save(folder.filePath(QStringLiteral("A_Logo.ico")));
    draw_icon(48).save(folder.filePath(QStringLiteral("logo.png")));
    // The menu and the launcher scale the nearest of these; drawn at each size, not scaled, so
    // the small one stays sharp.
    bool saved = true;
    for (int size : {48, 128, 256}) {
        const QString apps = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        saved =
            folder.mkpath(apps) &&
            draw_icon(size).save(folder.filePath(apps + QStringLiteral("/cafe-accounting.png"))) &&
            saved;
    }
    QFile svg(folder.filePath(QStringLiteral("hicolor/scalable/apps/cafe-accounting.svg")));
    saved = folder.mkpath(QStringLiteral("hicolor/scalable/apps")) &&
            svg.open(QIODevice::WriteOnly) && svg.write(icon_svg()) > 0 && saved;
    return saved ? 0 : 1;
}
