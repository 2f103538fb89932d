// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of an XLSX package read through libzip, inflated chunk by chunk within limits.
#include "workbook/zip_archive.h"

#include "workbook/refusal_texts.h"
#include "workbook/workbook_error.h"

#include <zip.h>
#include <QFile>

#include <new>
#include <utility>

namespace workbook {
namespace {

// Opens a zip archive from a path or from memory, finds parts by name and inflates them in chunks
// sized by the caller. open() checks the stated size and the encryption before anything is
// inflated, and each read() that yields bytes then reports them to count_inflated(), which also
// keeps a total across the entries and throws once a limit is passed. An entry points back to its
// archive, so the archive must outlive it. Failures from libzip pass through the fail() overloads
// and leave as WorkbookError or std::bad_alloc.
QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }

WorkbookError damaged(const QString& detail) { return WorkbookError(unreadable(detail)); }

// Stands in for a part's name in messages about failures that happen before any part is known.
const QString kWholeFile = QStringLiteral("فایل");

// Turns a libzip failure into the reader's own: memory running out stays std::bad_alloc, so it
// is never taken for a damaged file.
[[noreturn]] void fail(const zip_error_t* error, const QString& what) {
    const int code = zip_error_code_zip(error);
    switch (code) {
        case ZIP_ER_MEMORY:
            throw std::bad_alloc();
        // A missing password, a wrong one and an unsupported encryption method all end in the same
        // text.
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP:
            throw WorkbookError(encrypted_text());
        case ZIP_ER_NOZIP:
            throw damaged(QStringLiteral("%1 فشرده‌ی درستی نیست یا نیمه‌کاره مانده "
                                         "است")
                              .arg(what));
        case ZIP_ER_CRC:
            throw damaged(QStringLiteral("کد وارسی %1 جور درنمی‌آید؛ فایل آسیب دیده "
                                         "است")
                              .arg(what));
        // The cast is needed because zip_error_strerror() takes a non-const pointer: it may store
        // the text it builds inside the error. fromUtf8() copies that text, so the message
        // outlives the error.
        default:
            throw damaged(QStringLiteral("%1: %2").arg(
                what, isolated_message(
                          QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(error))))));
    }
}

// For callers that hold a bare code, such as zip_open(). The fail() it calls throws, so only a
// destructor can still release the error; a statement after the call would not be reached.
[[noreturn]] void fail(int code, const QString& what) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    struct Finish {
        zip_error_t* e;
        ~Finish() { zip_error_fini(e); }
    } finish{&error};
    fail(&error, what);
}

}  // namespace

ZipEntry::ZipEntry(ZipArchive& archive, zip_file* file, QString name, qint64 stated, qint64 packed)
    : m_archive(&archive),
      m_file(file),
      m_name(std::move(name)),
      m_stated_size(stated),
      m_packed_size(packed) {}

// The source is left with a null handle, so its destructor closes nothing and the file is closed
// once, by the new owner.
ZipEntry::ZipEntry(ZipEntry&& other) noexcept
    : m_archive(other.m_archive),
      m_file(std::exchange(other.m_file, nullptr)),
      m_name(std::move(other.m_name)),
      m_stated_size(other.m_stated_size),
      m_packed_size(other.m_packed_size),
      m_inflated(other.m_inflated) {}

ZipEntry& ZipEntry::operator=(ZipEntry&& other) noexcept {
    // Without this test a self-move would close the handle and then keep the closed pointer.
    if (this != &other) {
        if (m_file) zip_fclose(m_file);
        m_archive = other.m_archive;
        m_file = std::exchange(other.m_file, nullptr);
        m_name = std::move(other.m_name);
        m_stated_size = other.m_stated_size;
        m_packed_size = other.m_packed_size;
        m_inflated = other.m_inflated;
    }
    return *this;
}

ZipEntry::~ZipEntry() {
    if (m_file) zip_fclose(m_file);
}

// `size` must be above zero: a request for no bytes also gets 0 from libzip and would be taken for
// the end of the part.
qint64 ZipEntry::read(char* buffer, qint64 size) {
    if (!m_file) return 0;
    const zip_int64_t got = zip_fread(m_file, buffer, zip_uint64_t(size));
    // libzip compares the checksum when it reaches the end of the data, so a CRC mismatch surfaces
    // here only for a part that is read through.
    if (got < 0) fail(zip_file_get_error(m_file), part_text(m_name));
    if (got == 0) {
        // The handle is closed as soon as the end is seen. Later calls find it null and return 0
        // again.
        zip_fclose(std::exchange(m_file, nullptr));
        return 0;
    }
    // Counted after inflating, so a part can pass a limit by at most one chunk before the
    // exception.
    m_archive->count_inflated(*this, got);
    return got;
}

ZipArchive::ZipArchive(zip* archive, QByteArray bytes, ReadLimits limits)
    : m_zip(archive), m_bytes(std::move(bytes)), m_limits(limits) {}

// The archive was opened read-only and has nothing to write back. This body runs before the
// members are destroyed, so m_bytes is still there while libzip lets go of it.
ZipArchive::~ZipArchive() { zip_discard(m_zip); }

std::unique_ptr<ZipArchive> ZipArchive::open_file(const QString& path, ReadLimits limits) {
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) fail(code, kWholeFile);
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive, {}, limits));
}

std::unique_ptr<ZipArchive> ZipArchive::open_bytes(QByteArray bytes, ReadLimits limits) {
    zip_error_t error;
    zip_error_init(&error);
    struct Finish {
        zip_error_t* e;
        ~Finish() { zip_error_fini(e); }
    } finish{&error};
    // The 0 tells libzip not to free the buffer. It reads straight from these bytes without
    // copying them, so they have to live as long as the archive; moving them into the ZipArchive
    // below keeps the same data at the same address.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) fail(&error, kWholeFile);
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A successful open takes over the source, but a failed one leaves it with the caller.
        zip_source_free(source);
        fail(&error, kWholeFile);
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive, std::move(bytes), limits));
}

// Returns the index, or a negative number when the part is absent. The exact spelling is tried
// first, so if two names differ only in case, the one asked for wins.
qint64 ZipArchive::locate(const QString& part) const {
    const QByteArray name = part.toUtf8();
    zip_int64_t index = zip_name_locate(m_zip, name.constData(), 0);
    if (index < 0) index = zip_name_locate(m_zip, name.constData(), ZIP_FL_NOCASE);
    return index;
}

bool ZipArchive::contains(const QString& part) const { return locate(part) >= 0; }

ZipEntry ZipArchive::open(const QString& part) {
    const qint64 index = locate(part);
    if (index < 0) throw damaged(QStringLiteral("%1 در فایل نیست").arg(part_text(part)));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0) {
        fail(zip_get_error(m_zip), part_text(part));
    }
    // Refused here, before the part is opened, with the same text that libzip's own password error
    // gets.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        fail(ZIP_ER_NOPASSWD, part_text(part));
    }
    qint64 stated = 0;
    if (stat.valid & ZIP_STAT_SIZE) {
        // Compared as unsigned: a stated size of 2^63 or more would turn negative as a qint64 and
        // slip under the limit.
        if (stat.size > zip_uint64_t(m_limits.max_part_bytes)) {
            // The clamp to 2^62 keeps the number in the message positive. megabytes() rounds down,
            // so 1.5 MB is shown as 1.
            throw WorkbookError(
                QStringLiteral("%1 فایل اکسل می‌گوید باز شده‌ی آن %2 مگابایت است، بیش از "
                               "%3 "
                               "مگابایتی که این برنامه می‌خواند؛ خواندن متوقف "
                               "شد")
                    .arg(part_text(part),
                         megabytes(qint64(std::min<zip_uint64_t>(stat.size, 1ull << 62))),
                         megabytes(m_limits.max_part_bytes)));
        }
        stated = qint64(stat.size);
    }
    // Zero when the archive does not state the packed size; count_inflated() then divides by 1
    // instead.
    const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE)
                              ? qint64(std::min<zip_uint64_t>(stat.comp_size, 1ull << 62))
                              : 0;
    zip_file* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) fail(zip_get_error(m_zip), part_text(part));
    return ZipEntry(*this, file, part, stated, packed);
}

// Goes by the bytes really inflated, since the stated size may be missing or false. The total is
// never lowered, so a part opened twice counts twice.
void ZipArchive::count_inflated(ZipEntry& entry, qint64 bytes) {
    entry.m_inflated += bytes;
    m_total_inflated += bytes;
    if (entry.m_inflated > m_limits.max_part_bytes || m_total_inflated > m_limits.max_total_bytes) {
        throw WorkbookError(QStringLiteral("فایل اکسل هنگام باز شدن از %1 مگابایتی که این برنامه "
                                           "می‌خواند "
                                           "بزرگ‌تر می‌شود (در %2)؛ به بمب فشرده می‌ماند و "
                                           "خواندن متوقف شد")
                                .arg(megabytes(entry.m_inflated > m_limits.max_part_bytes
                                                   ? m_limits.max_part_bytes
                                                   : m_limits.max_total_bytes),
                                     part_text(entry.m_name)));
    }
    // The division drops the remainder. With a max_ratio of 100 and 1,000 packed bytes, 100,999
    // inflated bytes give 100 and pass, while 101,000 give 101 and throw. Small parts are exempt
    // until ratio_after_bytes is passed.
    if (entry.m_inflated > m_limits.ratio_after_bytes &&
        entry.m_inflated / std::max<qint64>(entry.m_packed_size, 1) > m_limits.max_ratio) {
        throw WorkbookError(
            QStringLiteral("%1 فایل اکسل به بیش از %2 برابر اندازه‌ی فشرده‌اش باز "
                           "می‌شود؛ "
                           "به بمب فشرده می‌ماند و خواندن متوقف شد")
                .arg(part_text(entry.m_name))
                .arg(m_limits.max_ratio));
    }
}

}  // namespace workbook
