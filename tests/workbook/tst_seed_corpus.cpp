// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's seed corpus and its findings run through the reader: every seed is a workbook
// that reads, and every finding ends in a refusal or a reading, never in a crash.
#include "workbook/sheet_reader.h"
#include "workbook/sheet_stream.h"

#include <QDir>
#include <QFile>
#include <QTest>

using workbook::SheetStream;
using workbook::WorkbookError;

namespace {

// Reads the whole active sheet from memory; the rows it gave.
int read_rows(const QByteArray& bytes) {
    SheetStream stream = SheetStream::from_bytes(bytes);
    workbook::SheetRow row;
    int rows = 0;
    for (SheetStream::Read read; (read = stream.read(row)) != SheetStream::Read::End;) {
        if (read == SheetStream::Read::Row) ++rows;
    }
    return rows;
}

QStringList files_in(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
    return files;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSeedCorpus : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void every_seed_reads_data() {
        QTest::addColumn<QString>("file");
        const QStringList seeds = files_in(QStringLiteral(CAFE_FUZZ_DIR "/corpus"));
        QVERIFY(!seeds.isEmpty());
        for (const QString& file : seeds)
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }
    void every_seed_reads() {
        QFETCH(QString, file);
        const workbook::SheetReader reader(file);
        QVERIFY(reader.row_count() > 0);
        QVERIFY(reader.column_count() > 0);
        QVERIFY(read_rows(contents(file)) > 0);
    }

    void every_finding_is_refused_or_read_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("nothing") << QString();
        for (const QString& file : files_in(QStringLiteral(CAFE_FUZZ_DIR "/findings"))) {
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        }
    }
    void every_finding_is_refused_or_read() {
        QFETCH(QString, file);
        const QByteArray bytes = file.isEmpty() ? QByteArray() : contents(file);
        try {
            QVERIFY(read_rows(bytes) >= 0);
        } catch (const WorkbookError& e) {
            QVERIFY(!e.text().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSeedCorpus)
#include "tst_seed_corpus.moc"
