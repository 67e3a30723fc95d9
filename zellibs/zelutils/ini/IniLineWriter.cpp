/*
 * Encodes text and writes it to one file at a time. open creates the file and writes the mark,
 * write passes its text through encode to writeBytes, and close reports the outcome. All of them
 * share failed_, which stays set until the next open, so a caller may write many lines and check
 * only the result of close.
 */
#include "zellibs/zelutils/ini/IniLineWriter.h"

#include <climits>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Utf8Codec.h"

IniLineWriter::IniLineWriter(TextFileFormat format)
    : format_(format == TEXT_FILE_UTF16LE || format == TEXT_FILE_UTF8 ? format : TEXT_FILE_ANSI)
{
}

// The result of close is lost here; a caller that must know whether the file is complete calls
// close itself first.
IniLineWriter::~IniLineWriter()
{
    close();
}

bool IniLineWriter::open(const CString& path)
{
    // A file still open from an earlier call is closed before its handle is overwritten. failed_
    // is reset afterwards because this close may set it.
    close();
    failed_ = false;
    file_ = openPlatformFile(path, PF_CREATE_ALWAYS | PF_READ | PF_WRITE, nullptr, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        LogPrintf(u"Ini file %s: cannot create the file (error %u)", path.GetString(), GetLastError());
        failed_ = true;
        return false;
    }
    static const BYTE utf16Mark[] = {0xFF, 0xFE};
    static const BYTE utf8Mark[] = {0xEF, 0xBB, 0xBF};
    if (format_ == TEXT_FILE_UTF16LE)
        return writeBytes(utf16Mark, sizeof utf16Mark);
    if (format_ == TEXT_FILE_UTF8)
        return writeBytes(utf8Mark, sizeof utf8Mark);
    return true;
}

bool IniLineWriter::encode(TextFileFormat format, const CString& text, std::string& bytes)
{
    bytes.clear();
    const int length = text.GetLength();
    if (length == 0)
        return true;
    if (format == TEXT_FILE_UTF16LE) {
        bytes.reserve(text.str().size() * 2);
        // Low byte first: the unit 0x20AC becomes AC 20. Units are not checked, so a lone
        // surrogate passes in this format.
        for (WCHAR unit : text.str()) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return true;
    }
    if (format == TEXT_FILE_UTF8) {
        // The first call only measures, the second fills the buffer; a differing count means
        // failure.
        int size = utf16ToUtf8(text.GetString(), length, nullptr, 0);
        if (size <= 0)
            return false;
        bytes.resize(static_cast<size_t>(size));
        return utf16ToUtf8(text.GetString(), length, bytes.data(), size) == size;
    }
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(CP_ACP, 0, text.GetString(), length, nullptr, 0, nullptr, &usedDefault);
    // A character the code page lacks does not make the conversion fail but is replaced, so the
    // flag is the only sign of it.
    if (size <= 0 || usedDefault)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return WideCharToMultiByte(CP_ACP, 0, text.GetString(), length, bytes.data(), size, nullptr, nullptr) == size;
}

bool IniLineWriter::write(const CString& text)
{
    if (failed_ || file_ == INVALID_HANDLE_VALUE) {
        failed_ = true;
        return false;
    }
    std::string bytes;
    if (!encode(format_, text, bytes)) {
        LogPrintf(u"Ini file: text that the file's encoding cannot hold: %s", text.GetString());
        failed_ = true;
        return false;
    }
    return writeBytes(bytes.data(), bytes.size());
}

bool IniLineWriter::writeLine(const CString& text)
{
    return write(text) && write(CString(u"\r\n"));
}

bool IniLineWriter::writeBytes(const void* bytes, size_t size)
{
    if (failed_ || file_ == INVALID_HANDLE_VALUE) {
        failed_ = true;
        return false;
    }
    const BYTE* at = static_cast<const BYTE*>(bytes);
    while (size > 0) {
        // writeFile returns its count as an int, so one call is never asked for more than INT_MAX
        // bytes.
        unsigned chunk =
                size > static_cast<size_t>(INT_MAX) ? static_cast<unsigned>(INT_MAX) : static_cast<unsigned>(size);
        int written = writeFile(file_, at, chunk);
        // A short write is no failure: with 4 of 10 bytes written, the loop goes on with the other
        // 6. Zero counts as failure, since the loop would otherwise not advance.
        if (written <= 0) {
            LogPrintf(u"Ini file: write failed (error %u)", GetLastError());
            failed_ = true;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool IniLineWriter::close()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return !failed_;
    if (!closePlatformFile(file_)) {
        LogPrintf(u"Ini file: close failed (error %u)", GetLastError());
        failed_ = true;
    }
    // The handle is dropped even when closing failed, so it is not closed twice; a repeated close
    // just returns the same result.
    file_ = INVALID_HANDLE_VALUE;
    return !failed_;
}
