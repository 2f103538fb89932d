// SPDX-License-Identifier: GPL-3.0-or-later
// One part's XML parsed with expat as it is inflated, chunk by chunk.
#include "workbook/xml_reader.h"

#include "store/bidi_text.h"
#include "workbook/refusal_texts.h"
#include "workbook/workbook_error.h"

#include <expat.h>

#include <cstring>
#include <new>

namespace workbook {
namespace {

// Expanded names come as "namespace<separator>local".
constexpr char kSeparator = '\x01';
// Bytes requested per read, 65536. It is an `int` because expat's buffer calls take one.
constexpr int kChunk = 64 * 1024;

// Drops the namespace: "uri\x01row" gives "row", and a name without a separator is returned whole.
// The view points into expat's string and is valid only during the callback.
std::string_view local_name(const char* name) {
    const char* mark = std::strrchr(name, kSeparator);
    return mark ? std::string_view(mark + 1) : std::string_view(name);
}

}  // namespace

const char* XmlAttributes::value(std::string_view name) const {
    // The list alternates names and values and ends with a null name. Full expanded names are
    // compared, so an attribute with a namespace does not match its bare local name.
    for (const char* const* a = m_list; *a; a += 2) {
        if (name == a[0]) return a[1];
    }
    return nullptr;
}

const char* XmlAttributes::namespaced(std::string_view name) const {
    for (const char* const* a = m_list; *a; a += 2) {
        // Accepts any namespace but requires one, so a plain `id` is not mistaken for a prefixed
        // `r:id`.
        if (std::strchr(a[0], kSeparator) && local_name(a[0]) == name) return a[1];
    }
    return nullptr;
}

XmlReader::XmlReader(ZipEntry entry, XmlHandler& handler)
    : m_entry(std::move(entry)),
      m_handler(handler),
      m_parser(XML_ParserCreateNS(nullptr, kSeparator)) {
    if (!m_parser) throw std::bad_alloc();
    // Links the handler back so that it can call `pause`. Expat also holds `this` as user data, so
    // the reader must stay at its address, and the handler must outlive it.
    m_handler.m_reader = this;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlReader::on_start, &XmlReader::on_end);
    XML_SetCharacterDataHandler(m_parser, &XmlReader::on_characters);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlReader::on_doctype);
}

XmlReader::~XmlReader() {
    m_handler.m_reader = nullptr;
    XML_ParserFree(m_parser);
}

void XmlHandler::pause() {
    if (m_reader) m_reader->pause();
}

// Resumable, unlike the stop in `abort`: the parse call returns suspended, and `advance` reports
// `Paused`.
void XmlReader::pause() { XML_StopParser(m_parser, XML_TRUE); }

// Exceptions must not cross expat's C frames: they are kept, the parser is stopped, and the
// failure is thrown again once expat has returned. Expat may still report an event or two
// after the stop (the end of an empty element); the handler never sees them, since it may be
// halfway through the event that failed.
void XmlReader::abort(std::exception_ptr failure) {
    // The first failure is kept, since it is the cause.
    if (!m_failure) m_failure = std::move(failure);
    XML_StopParser(m_parser, XML_FALSE);
}

void XmlReader::on_start(void* self, const char* name, const char** attributes) {
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_failure) return;
    try {
        reader->m_handler.start_element(local_name(name), XmlAttributes(attributes));
    } catch (...) {
        reader->abort(std::current_exception());
    }
}

void XmlReader::on_end(void* self, const char* name) {
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_failure) return;
    try {
        reader->m_handler.end_element(local_name(name));
    } catch (...) {
        reader->abort(std::current_exception());
    }
}

void XmlReader::on_characters(void* self, const char* text, int length) {
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_failure) return;
    try {
        // Expat's text is not null-terminated, so the length must go with it.
        reader->m_handler.characters(std::string_view(text, std::size_t(length)));
    } catch (...) {
        reader->abort(std::current_exception());
    }
}

// Workbook parts never declare a document type; one that does may be trying entity expansion.
void XmlReader::on_doctype(void* self, const char*, const char*, const char*, int) {
    auto* reader = static_cast<XmlReader*>(self);
    reader->abort(std::make_exception_ptr(
        WorkbookError(unreadable(QStringLiteral("%1 نوع سند (%2) تعریف می‌کند، که فایل‌های "
                                                "اکسل هرگز نمی‌کنند")
                                     .arg(part_text(reader->m_entry.name()),
                                          store::left_to_right(QStringLiteral("DOCTYPE")))))));
}

void XmlReader::throw_failure() {
    // A kept exception comes first, because expat's own code would then only say that parsing was
    // aborted.
    if (m_failure) std::rethrow_exception(m_failure);
    const XML_Error code = XML_GetErrorCode(m_parser);
    if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
    throw WorkbookError(unreadable(
        QStringLiteral("متن %1 درست‌ساخت نیست (سطر %2، ستون %3: %4)")
            .arg(part_text(m_entry.name()))
            .arg(XML_GetCurrentLineNumber(m_parser))
            .arg(XML_GetCurrentColumnNumber(m_parser))
            .arg(isolated_message(QString::fromUtf8(XML_ErrorString(code))))));
}

XmlReader::Status XmlReader::advance() {
    if (m_finished) return Status::Finished;
    XML_Status status;
    if (m_suspended) {
        // Unparsed input from the last chunk is still in expat, so nothing new is read. A chunk
        // with three filled rows gives `Paused` three times, then `ChunkDone`.
        m_suspended = false;
        status = XML_ResumeParser(m_parser);
    } else {
        void* buffer = XML_GetBuffer(m_parser, kChunk);
        if (!buffer) throw_failure();
        const qint64 got = m_entry.read(static_cast<char*>(buffer), kChunk);
        // An empty read marks the end of the part, and expat is told so, which makes it reject a
        // document cut short. The flag is a member because a pause during this last parse must
        // still end in `Finished` after resuming.
        m_final = got == 0;
        status = XML_ParseBuffer(m_parser, int(got), m_final ? XML_TRUE : XML_FALSE);
    }
    if (status == XML_STATUS_ERROR || m_failure) throw_failure();
    if (status == XML_STATUS_SUSPENDED) {
        m_suspended = true;
        return Status::Paused;
    }
    if (m_final) {
        m_finished = true;
        return Status::Finished;
    }
    return Status::ChunkDone;
}

// Reads the rest of the entry without parsing it, so errors from inflating still surface. Marking
// the reader finished keeps later `advance` calls away from the suspended parser.
void XmlReader::drain() {
    char buffer[kChunk];
    while (m_entry.read(buffer, kChunk) > 0) {
    }
    m_finished = true;
}

void XmlReader::read_to_end() {
    // A pause does not end the loop; the next `advance` resumes it.
    while (advance() != Status::Finished) {
    }
}

}  // namespace workbook
