// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook module loaded on first use: a module that cannot be found is refused with its
// reason and nothing is written, and the next use, once it can be found, loads it.
#include "workbook/sheet_reader.h"
#include "workbook/workbook_files.h"
#include "workbook/workbook_writer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestWorkbookModule : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void a_missing_module_is_refused_and_tried_again() {
        const QStringList paths = QCoreApplication::libraryPaths();
        // Neither this program's folder nor ../lib/cafe-accounting beside it holds the module.
        QCoreApplication::setLibraryPaths({});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sales.xlsx"));
        workbook::WorkbookWriter writer(QStringLiteral("فروش"));
        writer.append_row({QStringLiteral("چای"), 25000});
        for (const bool reading : {false, true}) {
            try {
                if (reading)
                    workbook::SheetReader{path};
                else
                    writer.save(path);
                QFAIL("used the workbook files without their module");
            } catch (const workbook::WorkbookError& refusal) {
                QVERIFY2(refusal.text().startsWith(workbook::kWorkbookModuleMissing),
                         qPrintable(refusal.text()));
                QVERIFY2(refusal.text().contains(QStringLiteral("libcafe_workbook.so")),
                         qPrintable(refusal.text()));
            }
        }
        QVERIFY(!QFileInfo::exists(path));

        QCoreApplication::setLibraryPaths(paths);
        writer.save(path);
        const workbook::SheetReader reader(path);
        QCOMPARE(reader.sheet_title(), QStringLiteral("فروش"));
        QCOMPARE(reader.row(0)[0].text, QStringLiteral("چای"));
        QCOMPARE(reader.row(0)[1].number, 25000.0);
    }
};

QTEST_GUILESS_MAIN(TestWorkbookModule)
#include "tst_workbook_module.moc"
