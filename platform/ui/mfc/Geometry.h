// CPoint, CSize and CRect: the device's point, size and rectangle with arithmetic.
#pragma once

#include <utility>

#include "platform/ui/gdi/GdiApi.h"

// Adds constructors and arithmetic to the platform's SIZE, POINT and RECT by deriving from them
// without new fields, so the objects can be handed to functions that take the plain structures.
// Subtracting two points gives a size, and a point moved by a size is again a point. Right and
// bottom edges are exclusive throughout, so width is simply right minus left.
class CSize : public SIZE {
public:
    CSize() : SIZE {0, 0} { }
    CSize(int cx, int cy) : SIZE {cx, cy} { }
    CSize(SIZE s) : SIZE(s) { }
    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT {0, 0} { }
    CPoint(int px, int py) : POINT {px, py} { }
    CPoint(POINT p) : POINT(p) { }
    // The two halves are read as signed 16-bit numbers, so a low word of 0xFFFF gives x = -1.
    // Being explicit, it keeps a plain integer from turning into a point unnoticed.
    explicit CPoint(LPARAM lParam) : POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} { }
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint& operator+=(SIZE s)
    {
        Offset(s.cx, s.cy);
        return *this;
    }
};

class CRect : public RECT {
public:
    CRect() : RECT {0, 0, 0, 0} { }
    CRect(int l, int t, int r, int b) : RECT {l, t, r, b} { }
    CRect(const RECT& r) : RECT(r) { }
    // A null pointer gives the all-zero rectangle.
    CRect(const RECT* r) : RECT(r ? *r : RECT {}) { }
    CRect(POINT p, SIZE s) : RECT {p.x, p.y, p.x + s.cx, p.y + s.cy} { }
    CRect(POINT topLeft, POINT bottomRight) : RECT {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} { }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Reversed edges count as empty too. {5, 5, 5, 9} is empty, yet IsRectNull is false for it,
    // since that asks for four zeros.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // With left 0 and right 10, x = 9 is inside and 10 is not, so a point on the edge between two
    // adjoining rectangles belongs to only one.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    // Negated amounts move each side inward: {0, 0, 10, 10} deflated by 1, 2, 3, 4 becomes {1, 2,
    // 7, 6}.
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Puts reversed edges in order, without which Width is negative and PtInRect finds nothing:
    // {10, 10, 4, 2} becomes {4, 2, 10, 10}.
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
    bool operator==(const RECT& o) const { return ::EqualRect(this, &o) != FALSE; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
