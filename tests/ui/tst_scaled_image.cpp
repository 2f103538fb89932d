// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures read at a small size: every format brought to the asked size, JPEG decoded reduced,
// files too large to decode whole refused, broken files reported.
#include "ui/scaled_image.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class TestScaledImage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void formats_come_back_at_the_asked_size_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("source");
        QTest::newRow("png, smaller than asked") << QStringLiteral("png") << QSize(40, 20);
        QTest::newRow("png") << QStringLiteral("png") << QSize(1200, 600);
        QTest::newRow("bmp") << QStringLiteral("bmp") << QSize(300, 300);
        QTest::newRow("jpeg, large") << QStringLiteral("jpg") << QSize(7000, 7000);
    }
    void formats_come_back_at_the_asked_size() {
        QFETCH(QString, suffix);
        QFETCH(QSize, source);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.") + suffix);
        QImage picture(source, QImage::Format_Grayscale8);
        picture.fill(200);
        QVERIFY(picture.save(path));
        const auto result = ui::read_scaled_image(path, QSize(80, 80));
        QVERIFY(std::holds_alternative<QImage>(result));
        const QImage image = std::get<QImage>(result);
        QCOMPARE(image.size(), QSize(80, 80));
        QVERIFY(qAbs(qGray(image.pixel(40, 40)) - 200) <= 3);
    }

    void refusals_carry_a_reason_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("too large to decode whole") << QStringLiteral("large");
        QTest::newRow("not an image") << QStringLiteral("text");
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    void refusals_carry_a_reason() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        if (kind == QLatin1String("large")) {
            QImage picture(6000, 6000, QImage::Format_Grayscale8);
            picture.fill(0);
            QVERIFY(picture.save(path));
        } else if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("plain text");
        }
        const auto result = ui::read_scaled_image(path, QSize(80, 80));
        QVERIFY(std::holds_alternative<QString>(result));
        QVERIFY(!std::get<QString>(result).isEmpty());
        if (kind == QLatin1String("large"))
            QVERIFY(std::get<QString>(result).contains(QStringLiteral("6000")));
    }
};

QTEST_MAIN(TestScaledImage)
#include "tst_scaled_image.moc"
