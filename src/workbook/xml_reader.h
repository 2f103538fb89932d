// SPDX-License-Identifier: GPL-3.0-or-later
// One part's XML parsed with expat as it is inflated, chunk by chunk, with pauses between
// elements so a caller can take what has been read so far.
#pragma once

#include "workbook/zip_archive.h"

#include <exception>
#include <string_view>

struct XML_ParserStruct;

namespace workbook {

// The attributes of one element, by local name (namespace prefixes are ignored).
class XmlAttributes {
  public:
    explicit XmlAttributes(const char* const* list) : m_list(list) {}
    // The value of the attribute without a namespace called `name`, or nullptr.
    const char* value(std::string_view name) const;
    // The value of an attribute in some namespace called `name` (r:id), or nullptr.
    const char* namespaced(std::string_view name) const;

  private:
    const char* const* m_list;
};

class XmlReader;

class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    // Element names come without their namespace.
    virtual void start_element(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void end_element(std::string_view name) = 0;
    virtual void characters(std::string_view) {}

  protected:
    // Parsing stops after the current event; XmlReader::advance() returns Paused.
    void pause();

  private:
    friend class XmlReader;
    XmlReader* m_reader = nullptr;
};

class XmlReader {
  public:
    XmlReader(ZipEntry entry, XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    enum class Status { Paused, ChunkDone, Finished };
    // Parses on until the handler calls pause(), the chunk read is used up, or the part ends.
    // Throws WorkbookError when the XML is not well-formed (or a handler threw), and
    // std::bad_alloc when memory runs out.
    Status advance();
    // Parses the whole part, through every pause.
    void read_to_end();
    // Inflates the rest of the part without parsing it, so that its checksum is checked.
    void drain();
    const ZipEntry& entry() const { return m_entry; }

  private:
    friend class XmlHandler;
    void pause();
    static void on_start(void* self, const char* name, const char** attributes);
    static void on_end(void* self, const char* name);
    static void on_characters(void* self, const char* text, int length);
    static void on_doctype(void* self, const char*, const char*, const char*, int);
    void abort(std::exception_ptr failure);
    [[noreturn]] void throw_failure();

    ZipEntry m_entry;
    XmlHandler& m_handler;
    XML_ParserStruct* m_parser;
    std::exception_ptr m_failure;
    bool m_suspended = false;
    bool m_final = false;
    bool m_finished = false;
};

}  // namespace workbook
