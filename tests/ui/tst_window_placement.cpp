// SPDX-License-Identifier: GPL-3.0-or-later
// Centring windows on the screen, without clamping, and dialogs made modal.
#include "ui/window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Checks the placement functions in two ways: as plain arithmetic over sizes given in tables, so
// no such screen is needed, and on real widgets, using the primary screen of the machine that runs
// the test. The arithmetic tests come in pairs, a _data slot that fills the rows and a slot of the
// same name that QTest runs once for each row. The widget test takes its expected place from
// centred_position, so it relies on the arithmetic being right.
class TestWindowPlacement : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void arithmetic_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("main window on 1920x1080")
            << QSize(1920, 1080) << QSize(1366, 768) << QPoint(277, 156);
        QTest::newRow("dialog on 1920x1080")
            << QSize(1920, 1080) << QSize(400, 200) << QPoint(760, 440);
        // (1280 - 1366) / 2 = -43 and (720 - 768) / 2 = -24: the position goes negative instead of
        // stopping at 0.
        QTest::newRow("overhanging on 1280x720")
            << QSize(1280, 720) << QSize(1366, 768) << QPoint(-43, -24);
        QTest::newRow("odd sizes round down")
            << QSize(1365, 767) << QSize(351, 251) << QPoint(507, 258);
    }
    void arithmetic() {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, position);
        QCOMPARE(ui::centred_position(screen, window.width(), window.height()), position);
    }

    // The main window is 1366 by 768; a window manager adds its title bar and borders.
    void main_window_maximised_where_it_would_overhang_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<bool>("overhangs");
        QTest::newRow("1920x1080 with a panel") << QSize(1920, 1040) << false;
        QTest::newRow("1600x900") << QSize(1600, 900) << false;
        QTest::newRow("1366x768, no panel") << QSize(1366, 768) << true;
        QTest::newRow("1366x768 with a panel") << QSize(1366, 740) << true;
        // 800 - 768 leaves 32 pixels of height, which counts as too few, while 1600x900 leaves 132
        // and passes.
        QTest::newRow("1440x800: too short for the title bar") << QSize(1440, 800) << true;
        QTest::newRow("1024x768") << QSize(1024, 768) << true;
    }
    void main_window_maximised_where_it_would_overhang() {
        QFETCH(QSize, available);
        QFETCH(bool, overhangs);
        QCOMPARE(ui::overhangs_screen(available, 1366, 768), overhangs);
    }

    void dialogs_are_sized_centred_and_modal() {
        QWidget main_window;
        auto* dialog = new QDialog(&main_window);
        ui::center_on_screen(dialog, 350, 250);
        QCOMPARE(dialog->size(), QSize(350, 250));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(dialog->pos(), ui::centred_position(screen, 350, 250));

        // A plain widget is sized like a dialog but must stay non-modal.
        QWidget plain;
        ui::center_on_screen(&plain, 1366, 768);
        QCOMPARE(plain.windowModality(), Qt::NonModal);
        QCOMPARE(plain.size(), QSize(1366, 768));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
