// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon and credit logo: `draw_assets FOLDER` writes A_Logo.png, A_Logo.ico
// and logo.png there, and the desktop icon in the sizes of the hicolor theme under
// FOLDER/hicolor/NxN/apps/cafe-accounting.png. The pictures in assets/ were made with it.
#include <QDir>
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
    return saved ? 0 : 1;
}
