// A memory device context over a white bitmap, for tests that sample pixels, and helpers that
// build picture files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/gdi/GdiApi.h"

namespace uitest {

class MemoryCanvas {
public:
    MemoryCanvas(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, width, height))
    {
        old_ = SelectObject(dc_, bitmap_);
        RECT all {0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~MemoryCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    // One text line per row: '#' where the pixel has `ink`, '.' elsewhere.
    std::string rows(int left, int top, int right, int bottom, COLORREF ink) const
    {
        std::string out;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                out += at(x, y) == ink ? '#' : '.';
            out += '\n';
        }
        return out;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

// Little-endian numbers written into file bytes built by a test.
inline void put16(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& s, size_t at, unsigned v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// A copy of the bytes with one number changed, for tables of damaged files.
inline std::string with16(std::string s, size_t at, unsigned v)
{
    put16(s, at, v);
    return s;
}

inline std::string with32(std::string s, size_t at, unsigned v)
{
    put32(s, at, v);
    return s;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace uitest
