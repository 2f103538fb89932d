// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzer's seed corpus: the test workbooks of every writer's shape, each also
// stored uncompressed so that mutations reach the XML itself.
#include "fixture_workbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seed_corpus FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) return 1;
    auto save = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    for (const fixtures::Part& seed : fixtures::seed_workbooks()) {
        if (!save(seed.name, seed.data)) return 1;
    }
    for (const QString& name : fixtures::writer_shape_names()) {
        const QString path = folder.filePath(name + QStringLiteral("_stored.xlsx"));
        fixtures::ZipOptions options;
        options.stored = true;
        fixtures::write_zip(path, fixtures::package_parts(fixtures::writer_shape(name)), options);
    }
    return 0;
}
