// CString: the wide (UTF-16) string class of the device's framework, over std::u16string.
// Value semantics; indexes and lengths are in UTF-16 units as on the device.
#pragma once

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base/CaseMapping.h"
#include "platform/base/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(const WCHAR* text) : s_(text ? text : u"") { }
    CString(const WCHAR* text, int length)
        : s_(text ? std::u16string(text, static_cast<size_t>(length > 0 ? length : 0)) : std::u16string())
    {
    }
    CString(std::u16string text) : s_(std::move(text)) { }
    CString(std::u16string_view text) : s_(text) { }
    CString(WCHAR ch, int repeat = 1) : s_(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) { }
    // Narrow text converts through the device's ANSI code page, as the framework does.
    explicit CString(const char* text);

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    const WCHAR* GetString() const { return s_.c_str(); }
    operator const WCHAR*() const { return s_.c_str(); }
    const std::u16string& str() const { return s_; }
    std::u16string& str() { return s_; }

    WCHAR GetAt(int index) const;     // throws std::out_of_range outside the text
    void SetAt(int index, WCHAR ch);  // throws std::out_of_range outside the text
    WCHAR operator[](int index) const { return GetAt(index); }

    CString& operator=(const WCHAR* text)
    {
        s_ = text ? text : u"";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(const WCHAR* text)
    {
        if (text)
            s_ += text;
        return *this;
    }
    CString& operator+=(WCHAR ch)
    {
        s_ += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const WCHAR* b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const WCHAR* a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, WCHAR b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(WCHAR a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.s_ == (b ? b : u""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.s_ <=> b.s_; }

    int Compare(const WCHAR* other) const;        // <0, 0, >0 by UTF-16 unit values
    int CompareNoCase(const WCHAR* other) const;  // compareNoCase (platform/base/CaseMapping.h)

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(WCHAR ch, int start = 0) const;  // -1 when not found
    int Find(const WCHAR* sub, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;

    int Replace(WCHAR from, WCHAR to);  // number of replacements
    int Replace(const WCHAR* from, const WCHAR* to);
    int Remove(WCHAR ch);
    int Insert(int index, WCHAR ch);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);

    CString& MakeLower();  // device-style case mapping of each UTF-16 unit (Latin, Greek, Cyrillic, ...)
    CString& MakeUpper();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(WCHAR ch);
    CString& TrimLeft(WCHAR ch);
    CString& TrimRight(WCHAR ch);
    CString& TrimLeft(const WCHAR* chars);
    CString& TrimRight(const WCHAR* chars);
    CString Tokenize(const WCHAR* delimiters, int& start) const;

    // Formatting in the device's wide dialect (platform/base/Format.h).
    void Format(const WCHAR* format, ...);
    void FormatV(const WCHAR* format, va_list args);
    void AppendFormat(const WCHAR* format, ...);

    // Direct buffer access: GetBuffer grows to at least minLength units; ReleaseBuffer(-1) cuts at the first NUL.
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::u16string s_;
};

using CStringW = CString;
