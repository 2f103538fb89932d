// SPDX-License-Identifier: GPL-3.0-or-later
// Lanczos-3 resampling: exact target size, flat colours kept, edges kept sharp-ish, no bleeding.
#include "ui/lanczos.h"

#include <QPainter>
#include <QTest>

// Checks image resizing by reading single pixels of the result. The flat-colour cases cover
// shrinking, enlarging, a single pixel and an unchanged size; the others cover a hard edge,
// transparency and a null image. Pixels are sampled at places the filter's reach, three target
// pixels each way when shrinking, keeps clear of the edge.
class TestLanczos : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void sizes_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        // The proportions are not kept: width shrinks by 5 and height by 2.5.
        QTest::newRow("400x200 squeezed to 80x80") << QSize(400, 200) << QSize(80, 80);
        QTest::newRow("enlarged") << QSize(10, 30) << QSize(80, 80);
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(80, 80);
        QTest::newRow("same size") << QSize(80, 80) << QSize(80, 80);
    }
    void sizes() {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QImage image(source, QImage::Format_RGB32);
        image.fill(QColor(0x34, 0x49, 0x5e));
        const QImage out = ui::lanczos_resize(image, target.width(), target.height());
        QCOMPARE(out.size(), target);
        // A flat colour stays exactly that colour everywhere (the weights sum to one).
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(QColor(out.pixel(x, y)), QColor(0x34, 0x49, 0x5e));
    }

    void halves_stay_apart() {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        // The temporary painter ends with the statement, so the image is free to be read on the
        // next line.
        QPainter(&image).fillRect(200, 0, 200, 200, Qt::white);
        const QImage out = ui::lanczos_resize(image, 80, 80);
        QCOMPARE(qGray(out.pixel(5, 40)), 0);
        QCOMPARE(qGray(out.pixel(74, 40)), 255);
        // The edge is crossed in a few pixels, not smeared across the picture.
        QVERIFY(qGray(out.pixel(36, 40)) < 20);
        QVERIFY(qGray(out.pixel(43, 40)) > 235);
    }

    void transparent_pixels_do_not_bleed() {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(0, 0, 20, 40, Qt::red);
        const QImage out = ui::lanczos_resize(image, 10, 10);
        // The red ends at 20 / 4 = 5 in the result, so column 1 lies well inside it and column 9
        // well outside.
        const QColor inside = out.pixelColor(1, 5);
        QCOMPARE(inside.alpha(), 255);
        QCOMPARE(inside.red(), 255);
        QCOMPARE(out.pixelColor(9, 5).alpha(), 0);
    }

    void empty_input_gives_empty_output() {
        QVERIFY(ui::lanczos_resize(QImage(), 80, 80).isNull());
    }
};

QTEST_APPLESS_MAIN(TestLanczos)
#include "tst_lanczos.moc"
