// Writes the text of an ini file: UTF-16 LE with the mark FF FE, UTF-8 with EF BB BF, or 8-bit
// text in the device's ANSI code page without a mark. After the first failed write every later
// write is skipped and fails, so a file is either written whole or reported as failed.
#pragma once

#include <string>

#include "platform/base/CString.h"
#include "zellibs/zelutils/text/TextEncoding.h"

class IniLineWriter {
public:
    // TEXT_FILE_UTF16LE, TEXT_FILE_UTF8; any other value writes the ANSI code page.
    explicit IniLineWriter(TextFileFormat format);
    ~IniLineWriter();
    IniLineWriter(const IniLineWriter&) = delete;
    IniLineWriter& operator=(const IniLineWriter&) = delete;

    // Creates the file anew (replacing an existing one) and writes the byte-order mark.
    bool open(const CString& path);
    // Writes the text converted to the file's encoding; an empty text writes nothing and succeeds.
    bool write(const CString& text);
    // Writes the text and CR LF.
    bool writeLine(const CString& text);
    // Closes the file; false when any write or the close failed.
    bool close();

    bool failed() const { return failed_; }

    // The bytes of the text in the format's encoding. False when the encoding cannot hold the
    // text (a character the ANSI page lacks, a lone surrogate in UTF-8): such text is not written
    // as something else.
    static bool encode(TextFileFormat format, const CString& text, std::string& bytes);

private:
    bool writeBytes(const void* bytes, size_t size);

    TextFileFormat format_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool failed_ = false;
};
