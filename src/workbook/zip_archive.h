// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of an XLSX package read through libzip, inflated chunk by chunk within limits.
#pragma once

#include "workbook/read_limits.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct zip;
struct zip_file;

namespace workbook {

class ZipArchive;

// One part being inflated. Reads throw WorkbookError on a damaged or bomb-like part and
// std::bad_alloc when memory runs out.
class ZipEntry {
  public:
    ZipEntry(ZipEntry&&) noexcept;
    ZipEntry& operator=(ZipEntry&&) noexcept;
    ~ZipEntry();

    // Inflates up to `size` bytes into `buffer`; 0 at the end of the part.
    qint64 read(char* buffer, qint64 size);

    const QString& name() const { return m_name; }
    // The size the archive states for the part (capped at the limits), and what has been
    // inflated so far.
    qint64 stated_size() const { return m_stated_size; }
    qint64 inflated() const { return m_inflated; }

  private:
    friend class ZipArchive;
    ZipEntry(ZipArchive& archive, zip_file* file, QString name, qint64 stated, qint64 packed);

    ZipArchive* m_archive;
    zip_file* m_file;
    QString m_name;
    qint64 m_stated_size;
    qint64 m_packed_size;
    qint64 m_inflated = 0;
};

class ZipArchive {
  public:
    // Opens the archive at `path`, or held in `bytes`. Throws WorkbookError when it is no zip
    // archive or a damaged one.
    static std::unique_ptr<ZipArchive> open_file(const QString& path, ReadLimits limits);
    static std::unique_ptr<ZipArchive> open_bytes(QByteArray bytes, ReadLimits limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether the archive holds the part (part names are compared without case, as packages
    // name them).
    bool contains(const QString& part) const;
    // Opens a part for reading. Throws WorkbookError when it is missing, encrypted, states a
    // size past the limits or cannot be inflated.
    ZipEntry open(const QString& part);

  private:
    friend class ZipEntry;
    ZipArchive(zip* archive, QByteArray bytes, ReadLimits limits);
    qint64 locate(const QString& part) const;
    void count_inflated(ZipEntry& entry, qint64 bytes);

    zip* m_zip;
    QByteArray m_bytes;  // the archive itself when it was opened from memory
    ReadLimits m_limits;
    qint64 m_total_inflated = 0;
};

}  // namespace workbook
