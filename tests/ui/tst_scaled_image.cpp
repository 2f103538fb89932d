// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures read at a small size: every format brought to the asked size, JPEG decoded reduced,
// files too large to decode whole refused, broken files reported, and special files (a FIFO, a
// device, a folder) and oversized files refused at once without waiting on them.
#include "support/child_run.h"
#include "ui/scaled_image.h"

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>

namespace {

// The child mode: reads one picture as the logo is read and says what came of it.
const QString kReadMode = QStringLiteral("--read-logo");

// Runs only in the child process and prints one line for the parent to compare. It returns 0 for a
// refusal too, so another exit code means that the child itself went wrong.
int read_logo_as_child(const QStringList& arguments) {
    const auto result = ui::read_scaled_image(arguments.value(0), QSize(80, 80));
    if (const auto* failure = std::get_if<QString>(&result)) {
        std::cout << "refused: " << failure->toStdString() << std::endl;
    } else {
        std::cout << "read" << std::endl;
    }
    return 0;
}

// Far above the 2 seconds a read may take, and still short enough for a test.
constexpr int kChildBoundMs = 15'000;

}  // namespace

// The readers return a variant: the picture or its bytes on success, a QString with the reason on
// refusal, so the tests ask which one it holds before taking it.
class TestScaledImage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void formats_come_back_at_the_asked_size_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("source");
        QTest::newRow("png, smaller than asked") << QStringLiteral("png") << QSize(40, 20);
        QTest::newRow("png") << QStringLiteral("png") << QSize(1200, 600);
        QTest::newRow("bmp") << QStringLiteral("bmp") << QSize(300, 300);
        // 7000 x 7000 is 49 million pixels, more than the 36 million of the PNG refused as too
        // large below, so it passes only because JPEG can be decoded at a reduced size.
        QTest::newRow("jpeg, large") << QStringLiteral("jpg") << QSize(7000, 7000);
    }
    void formats_come_back_at_the_asked_size() {
        QFETCH(QString, suffix);
        QFETCH(QSize, source);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.") + suffix);
        QImage picture(source, QImage::Format_Grayscale8);
        // One flat grey survives any scaling unchanged, so the centre pixel can be checked; the
        // margin of 3 allows for JPEG's losses.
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
    // The missing case has no branch of its own: nothing is written and the path leads nowhere.
    void refusals_carry_a_reason() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        if (kind == QLatin1String("large")) {
            QImage picture(6000, 6000, QImage::Format_Grayscale8);
            // A flat picture compresses to a small file, so it is the 6000 x 6000 dimensions that
            // are refused, and the reason must name them.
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

    // Read in a child process that is killed after a bound, so a read that blocks fails the
    // test instead of hanging it.
    void special_files_are_refused_at_once_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO without a writer") << QStringLiteral("fifo");
        QTest::newRow("endless device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void special_files_are_refused_at_once() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("logo.png"));
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading blocks until a writer comes, and none does here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // Reading to the end never finishes here, since the device has none.
            path = QStringLiteral("/dev/zero");
        } else {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logo.png")));
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const test_support::ChildRun run =
            test_support::run_this_program(kReadMode, {path}, kChildBoundMs);
        // Checked first, because the exit code and output mean something only once the child has
        // ended.
        QVERIFY2(run.finished, "reading the picture did not end");
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.output.trimmed(), QStringLiteral("refused: not a regular file"));
        QVERIFY2(elapsed.elapsed() < kChildBoundMs, "the refusal waited on the file");
    }

    void files_over_the_size_bound_are_refused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize sets the length without writing the contents. One byte over the bound is refused,
        // the bound itself accepted further down.
        QVERIFY(file.resize(ui::kMaxPictureFileBytes + 1));
        file.close();
        const auto contents = ui::read_picture_file(path);
        QVERIFY(std::holds_alternative<QString>(contents));
        QCOMPARE(std::get<QString>(contents), QStringLiteral("file is larger than 10 MB"));
        // resize works by name on the closed file. The zeros are no valid BMP, yet the bytes come
        // back, because read_picture_file does not decode them.
        QVERIFY(file.resize(ui::kMaxPictureFileBytes));
        const auto at_the_bound = ui::read_picture_file(path);
        QVERIFY(std::holds_alternative<QByteArray>(at_the_bound));
        QCOMPARE(std::get<QByteArray>(at_the_bound).size(), ui::kMaxPictureFileBytes);
    }
};

// One binary plays two parts: started with kReadMode it runs read_logo_as_child, otherwise the
// tests. QGuiApplication is enough, as no widgets are used.
int main(int argc, char** argv) {
    return test_support::run_tests_or_child<TestScaledImage, QGuiApplication>(argc, argv, kReadMode,
                                                                              read_logo_as_child);
}
#include "tst_scaled_image.moc"
