// Lines, shapes, fills and the pixel functions.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/internal/Canvas.h"

namespace {

using namespace platform::ui;

std::shared_ptr<PenObject> penOf(const DeviceContext& dc)
{
    return gdiObjectAs<PenObject>(dc.state.pen, GdiObject::Kind::Pen);
}

// A pen that could not be looked up counts as invisible, so callers may use the pointer once this
// returns true.
bool visiblePen(const std::shared_ptr<PenObject>& pen)
{
    return pen && pen->style != PS_NULL;
}

// Paints four bands inside the rectangle, in the pen's plain colour and without the DC's ROP2
// mode. They overlap at the corners, which does no harm with an opaque colour.
void frameWithPen(const Canvas& canvas, const RECT& r, const PenObject& pen)
{
    const int w = pen.width;
    if (isEmptyRect(r))
        return;
    // The clamps keep a thick pen inside the frame: with a height of 3 and a width of 5, the top
    // band ends at 3.
    canvas.fillRect(RECT {r.left, r.top, r.right, std::min(r.bottom, r.top + w)}, pen.color);
    canvas.fillRect(RECT {r.left, std::max(r.top, r.bottom - w), r.right, r.bottom}, pen.color);
    canvas.fillRect(RECT {r.left, r.top, std::min(r.right, r.left + w), r.bottom}, pen.color);
    canvas.fillRect(RECT {std::max(r.left, r.right - w), r.top, r.right, r.bottom}, pen.color);
}

// Adds a closed outline to the current path, clockwise from the top edge, and leaves filling or
// stroking to the caller. Cairo stores path points already transformed, so the translations and
// scales undone here don't distort the caller's pen.
void shapePath(cairo_t* cr, const RECT& r, int rx, int ry)
{
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    // Integer halving can bring a radius to 0, as for an ellipse one pixel wide. Such a shape
    // becomes a plain rectangle, which also avoids scaling by zero.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, r.left, r.top, w, h);
        return;
    }
    // The radii stop at half of each side so that opposite corners can't cross. When both reach
    // it, the straight edges shrink to nothing and the outline is a full ellipse: a 10 x 6 shape
    // with radii 5 and 3.
    const double ax = std::min<double>(rx, w / 2);
    const double ay = std::min<double>(ry, h / 2);
    cairo_save(cr);
    cairo_translate(cr, r.left, r.top);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, ax, 0);
    cairo_line_to(cr, w - ax, 0);
    // Each corner is a unit circle's quarter stretched to ax by ay. Since y grows downwards, the
    // angles run clockwise, and this one goes from the top (-90 degrees) to the right (0).
    cairo_save(cr);
    cairo_translate(cr, w - ax, ay);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
    cairo_restore(cr);
    cairo_line_to(cr, w, h - ay);
    cairo_save(cr);
    cairo_translate(cr, w - ax, h - ay);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
    cairo_restore(cr);
    cairo_line_to(cr, ax, h);
    cairo_save(cr);
    cairo_translate(cr, ax, h - ay);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
    cairo_restore(cr);
    cairo_line_to(cr, 0, ay);
    cairo_save(cr);
    cairo_translate(cr, ax, ay);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The round parts of a radio button of one size: its face, its rim and its dot, each as the
// rows of pixels it covers, from the box's top-left corner. Shapes are drawn without
// antialiasing, so a part covers whole pixels, the same wherever the box stands; each size is
// rasterized by Cairo once.
struct RadioShape {
    // DrawFrameControl paints the parts in this order, so the rim covers the edge of the face and
    // the dot lies on top.
    std::vector<RECT> face;
    std::vector<RECT> rim;
    std::vector<RECT> dot;
};

// The rows of pixels a path covers, drawn the way DrawFrameControl draws it.
std::vector<RECT> coveredRows(int side, void (*trace)(cairo_t*, int))
{
    // Spare pixels on every side catch whatever spills out of the box, so a side of 13 gives a 17
    // x 17 mask. The margin is subtracted again below, so a row may start at a negative offset.
    constexpr int kMargin = 2;
    const int size = side + 2 * kMargin;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t* cr = cairo_create(mask);
    // This matches the setting in Canvas::cr(), so the cached rows cover the same pixels as a
    // direct Cairo drawing would.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, kMargin, kMargin);
    trace(cr, side);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    std::vector<RECT> rows;
    const BYTE* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // If the mask could not be created, data is null and the result is an empty list, which draws
    // nothing.
    for (int y = 0; data && y < size; ++y) {
        const BYTE* line = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < size;) {
            if (!line[x]) {
                ++x;
                continue;
            }
            // A run of covered pixels becomes one rectangle of height 1 with an exclusive right
            // end. Covered columns 5 to 9 in mask row 4 give {3, 2, 8, 3} once the margin is taken
            // off.
            const int start = x;
            while (x < size && line[x])
                ++x;
            rows.push_back(RECT {start - kMargin, y - kMargin, x - kMargin, y - kMargin + 1});
        }
    }
    cairo_surface_destroy(mask);
    return rows;
}

// Looks a shape up by side length and rasterizes it on first request, keeping it for good. The
// lock is held throughout, so two threads never build the same size twice. DrawFrameControl calls
// this while its Canvas holds the GDI mutex, so code run under this lock must not wait for a
// thread that needs that one.
std::shared_ptr<const RadioShape> radioShape(int side)
{
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const RadioShape>> shapes;
    std::lock_guard lock(mutex);
    if (auto it = shapes.find(side); it != shapes.end())
        return it->second;
    auto shape = std::make_shared<RadioShape>();
    // The radius stops half a pixel short of the box: for a side of 13 the circle runs from 0.5 to
    // 12.5.
    shape->face = coveredRows(side, [](cairo_t* cr, int n) {
        cairo_arc(cr, n / 2.0, n / 2.0, n / 2.0 - 0.5, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    // The same circle as the face, but the stroke of width 1 adds half a pixel on either side, so
    // a side of 13 is covered from 0 to 13.
    shape->rim = coveredRows(side, [](cairo_t* cr, int n) {
        cairo_arc(cr, n / 2.0, n / 2.0, n / 2.0 - 0.5, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    // A fifth of the side as radius: a side of 13 gives 2.6, so the dot runs from 3.9 to 9.1.
    shape->dot = coveredRows(side, [](cairo_t* cr, int n) {
        cairo_arc(cr, n / 2.0, n / 2.0, n / 5.0, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    shapes.emplace(side, shape);
    return shape;
}

// The corner is in logical coordinates; fillRect adds the DC's offset and applies the clip to each
// row.
void fillRows(const Canvas& canvas, const std::vector<RECT>& rows, POINT corner, COLORREF color)
{
    for (const RECT& row : rows)
        canvas.fillRect(offsetRect(row, corner.x, corner.y), color);
}

// Ellipses and rounded rectangles: the brush fills the shape, the pen strokes its outline.
BOOL roundShape(HDC dc, int left, int top, int right, int bottom, int rx, int ry)
{
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    // The corners may come in any order, so they are sorted first.
    const RECT r {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    cairo_t* cr = canvas.cr();
    auto pen = penOf(canvas.dc());
    auto brush = gdiObjectAs<BrushObject>(canvas.dc().state.brush, GdiObject::Kind::Brush);
    // The pen runs through pixel centres, hence the missing pixel here and the half-pixel shift
    // before the stroke. For 0 to 10, the path goes from 0.5 to 9.5 and a pen of width 1 covers
    // exactly 0 to 10.
    const RECT inner {r.left, r.top, r.right - 1, r.bottom - 1};
    if (brush && brush->style != BS_NULL) {
        // The added pixel restores the full rectangle, so the fill reaches under the outline, and
        // the pen must be drawn second.
        shapePath(cr, RECT {inner.left, inner.top, inner.right + 1, inner.bottom + 1}, rx, ry);
        canvas.setColor(brush->color);
        cairo_fill(cr);
    }
    if (visiblePen(pen)) {
        cairo_save(cr);
        cairo_translate(cr, 0.5, 0.5);
        shapePath(cr, inner, rx, ry);
        // The path keeps the half-pixel shift after the restore; only later calls return to the
        // old origin.
        cairo_restore(cr);
        canvas.setColor(pen->color);
        cairo_set_line_width(cr, pen->width);
        cairo_stroke(cr);
    }
    return TRUE;
}

}  // namespace

// The position is kept in logical coordinates inside the DC's state, where LineTo picks it up and
// SaveDC and RestoreDC carry it along.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.current;
    context->state.current = POINT {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    // A reference into the DC's state, so the assignment at the end moves the stored position. The
    // Canvas holds the GDI mutex until the function returns.
    POINT& current = canvas.dc().state.current;
    auto pen = penOf(canvas.dc());
    if (visiblePen(pen))
        canvas.line(current.x, current.y, x, y, pen->color, pen->width);
    // The position moves even when the pen is invisible. The line leaves out its end pixel, which
    // the next LineTo then draws as its first.
    current = POINT {x, y};
    return TRUE;
}

// Neither reads nor moves the current position. Each segment starts on the pixel the previous one
// left out, so joints are painted once and the last point isn't painted by its own segment.
BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    auto pen = penOf(canvas.dc());
    for (int i = 1; visiblePen(pen) && i < count; ++i)
        canvas.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, pen->color, pen->width);
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    cairo_t* cr = canvas.cr();
    auto brush = gdiObjectAs<BrushObject>(canvas.dc().state.brush, GdiObject::Kind::Brush);
    if (brush && brush->style != BS_NULL) {
        cairo_move_to(cr, points[0].x, points[0].y);
        for (int i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].x, points[i].y);
        cairo_close_path(cr);
        canvas.setColor(brush->color);
        // The fill also clears the path, which must be empty before line() adds its squares to the
        // same context.
        cairo_fill(cr);
    }
    auto pen = penOf(canvas.dc());
    for (int i = 0; visiblePen(pen) && i < count; ++i) {
        const POINT& a = points[i];
        // The modulo closes the outline: with three points the edges are 0-1, 1-2 and 2-0, so each
        // vertex is painted as the start of an edge.
        const POINT& b = points[(i + 1) % count];
        canvas.line(a.x, a.y, b.x, b.y, pen->color, pen->width);
    }
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    RECT r {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    auto pen = penOf(canvas.dc());
    if (!visiblePen(pen)) {
        // Without a pen the filled area is one pixel smaller to the right and bottom.
        canvas.fillRect(RECT {r.left, r.top, r.right - 1, r.bottom - 1}, canvas.dc().state.brush);
        return TRUE;
    }
    // The interior begins where the frame ends. For 0,0,10,5 and a pen of width 1, the brush fills
    // 1,1,9,4. A pen too thick for the rectangle leaves nothing inside, and fillRect returns at
    // once.
    canvas.fillRect(RECT {r.left + pen->width, r.top + pen->width, r.right - pen->width, r.bottom - pen->width},
                    canvas.dc().state.brush);
    frameWithPen(canvas, r, *pen);
    return TRUE;
}

// Uses half the extents as corner radii, which turns the rounded rectangle into an ellipse. The
// absolute value allows for reversed corners.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    return roundShape(dc, left, top, right, bottom, std::abs(right - left) / 2, std::abs(bottom - top) / 2);
}

// Width and height are those of the corner's whole ellipse, so they are halved to radii. Zero in
// either gives square corners.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height)
{
    return roundShape(dc, left, top, right, bottom, width / 2, height / 2);
}

int FillRect(HDC dc, LPCRECT rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    Canvas canvas(dc);
    if (!canvas.ok())
        return 0;
    // Win32 lets callers pass a system colour index plus one in place of a brush. A small value
    // such as COLOR_BTNFACE + 1, 16, is therefore turned into the brush for index 15 instead of
    // being looked up as a handle.
    HGDIOBJ handle = reinterpret_cast<UINT_PTR>(brush) <= static_cast<UINT_PTR>(kSystemColorCount)
                             ? GetSysColorBrush(static_cast<int>(reinterpret_cast<UINT_PTR>(brush)) - 1)
                             : reinterpret_cast<HGDIOBJ>(brush);
    canvas.fillRect(*rect, handle);
    return 1;
}

int FrameRect(HDC dc, LPCRECT rect, HBRUSH brush)
{
    if (!rect || isEmptyRect(*rect))
        return 0;
    Canvas canvas(dc);
    if (!canvas.ok())
        return 0;
    const RECT& r = *rect;
    HGDIOBJ b = reinterpret_cast<HGDIOBJ>(brush);
    // The frame is one pixel thick and lies inside the rectangle. Going through the brush overload
    // lets a pattern brush work here too.
    canvas.fillRect(RECT {r.left, r.top, r.right, r.top + 1}, b);
    canvas.fillRect(RECT {r.left, r.bottom - 1, r.right, r.bottom}, b);
    canvas.fillRect(RECT {r.left, r.top, r.left + 1, r.bottom}, b);
    canvas.fillRect(RECT {r.right - 1, r.top, r.right, r.bottom}, b);
    return 1;
}

BOOL InvertRect(HDC dc, LPCRECT rect)
{
    if (!rect)
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    cairo_t* cr = canvas.cr();
    // The difference from white is 255 minus each channel, so inverting the same area twice
    // restores it. The operator needn't be reset, as the context ends with this Canvas.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(cr);
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    // A negative size extends to the left or upwards: x 10 with width -4 covers 6 to 10.
    const RECT r {std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    switch (rop) {
    case PATCOPY: {
        Canvas canvas(dc);
        if (!canvas.ok())
            return FALSE;
        canvas.fillRect(r, canvas.dc().state.brush);
        return TRUE;
    }
    case BLACKNESS:
    case WHITENESS: {
        Canvas canvas(dc);
        if (!canvas.ok())
            return FALSE;
        canvas.fillRect(r, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
        return TRUE;
    }
    // InvertRect builds its own Canvas, which is why each case makes one for itself instead of
    // sharing one above the switch.
    case DSTINVERT:
        return InvertRect(dc, &r);
    case PATINVERT: {
        Canvas canvas(dc);
        if (!canvas.ok())
            return FALSE;
        auto brush = gdiObjectAs<BrushObject>(canvas.dc().state.brush, GdiObject::Kind::Brush);
        // A null brush has nothing to combine, so this counts as success without drawing.
        if (!brush || brush->style == BS_NULL)
            return TRUE;
        cairo_t* cr = canvas.cr();
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        canvas.setColor(brush->color);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Canvas canvas(dc);
    if (!canvas.ok())
        return CLR_INVALID;
    const POINT p = canvas.toSurface(x, y);
    // Tested against the DC's visible region, not the application's clip, so a pixel outside that
    // clip can still be read.
    if (!canvas.dc().visible.contains(p.x, p.y))
        return CLR_INVALID;
    cairo_surface_t* surface = canvas.surface();
    // Pending Cairo drawing must reach memory before the bytes are read.
    cairo_surface_flush(surface);
    const BYTE* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Pixels take four bytes, stored blue, green, red on a little-endian machine, so red is at
    // index 2.
    const BYTE* px = data + static_cast<size_t>(p.y) * stride + static_cast<size_t>(p.x) * 4;
    return RGB(px[2], px[1], px[0]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Canvas canvas(dc);
    if (!canvas.ok())
        return CLR_INVALID;
    const POINT p = canvas.toSurface(x, y);
    // The clip test needs the surface point, while fillRect below takes the logical one and adds
    // the offset itself. A point outside the clip paints nothing and returns CLR_INVALID.
    if (!canvas.clip().contains(p.x, p.y))
        return CLR_INVALID;
    canvas.fillRect(RECT {x, y, x + 1, y + 1}, color);
    return color;
}

BOOL DrawFocusRect(HDC dc, LPCRECT rect)
{
    if (!rect || isEmptyRect(*rect))
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    cairo_t* cr = canvas.cr();
    // Inverting means that a second call with the same rectangle removes the focus mark.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    const RECT& r = *rect;
    // Every other pixel along the edge, starting at the top-left corner.
    for (int x = r.left; x < r.right; x += 2) {
        cairo_rectangle(cr, x, r.top, 1, 1);
        // In a rectangle one row high, top and bottom are the same pixels, so they are added once.
        // The vertical loop makes the same check for a single column.
        if (r.bottom - 1 > r.top)
            cairo_rectangle(cr, x, r.bottom - 1, 1, 1);
    }
    // Starts two rows down because the horizontal loop has already placed the top corner, and
    // stops before the bottom row. For 0,0,5,5 the top has dots at x 0, 2 and 4, and the sides
    // have one at y 2.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        cairo_rectangle(cr, r.left, y, 1, 1);
        if (r.right - 1 > r.left)
            cairo_rectangle(cr, r.right - 1, y, 1, 1);
    }
    cairo_fill(cr);
    return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    RECT r = *rect;
    // Draws a one-pixel ring on the requested sides, then shrinks r past those sides only, so the
    // next ring nests inside it.
    auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
        if (flags & BF_TOP)
            canvas.fillRect(RECT {r.left, r.top, r.right, r.top + 1}, topLeft);
        if (flags & BF_LEFT)
            canvas.fillRect(RECT {r.left, r.top, r.left + 1, r.bottom}, topLeft);
        // Bottom and right come after top and left, so the bottom-left and top-right corners take
        // the bottomRight colour.
        if (flags & BF_BOTTOM)
            canvas.fillRect(RECT {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT)
            canvas.fillRect(RECT {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        r = RECT {r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
                  r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
    };
    // Each ring takes one style, and raised wins if both bits are set. EDGE_RAISED sets both
    // raised bits and so draws two rings.
    if (edge & BDR_RAISEDOUTER)
        ring(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER)
        ring(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    if (edge & BDR_RAISEDINNER)
        ring(GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    else if (edge & BDR_SUNKENINNER)
        ring(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    // The caller's rectangle changes only on request. Two rings on all sides turn 0,0,20,10 into
    // 2,2,18,8.
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

// Handles buttons only: push buttons, radio buttons and, for other states, check boxes. The
// caller's rectangle is copied and never changed.
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state)
{
    if (!rect || type != DFC_BUTTON)
        return FALSE;
    RECT r = *rect;
    const bool inactive = state & DFCS_INACTIVE;
    if (state & DFCS_BUTTONPUSH) {
        {
            // The inner scope ends this Canvas before DrawEdge opens its own. Otherwise, on a DIB
            // section, the second would call syncFromDib before the first had called syncToDib.
            Canvas canvas(dc);
            if (!canvas.ok())
                return FALSE;
            canvas.fillRect(r, GetSysColor(COLOR_BTNFACE));
        }
        return DrawEdge(dc, &r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    const COLORREF face = (inactive || (state & DFCS_PUSHED)) ? GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255);
    const COLORREF mark = inactive ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    // The mark sits in the largest square that fits, at the left edge and centred vertically:
    // 0,0,13,21 gives a side of 13 and the box 0,4,13,17.
    const int side = std::min(r.right - r.left, r.bottom - r.top);
    const RECT box {r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side,
                    r.top + (r.bottom - r.top - side) / 2 + side};
    if (state & DFCS_BUTTONRADIO) {
        // An empty box is a success with nothing to draw, and it never reaches the shape cache.
        if (side <= 0)
            return TRUE;
        const auto shape = radioShape(side);
        const POINT corner {box.left, box.top};
        fillRows(canvas, shape->face, corner, face);
        fillRows(canvas, shape->rim, corner, GetSysColor(COLOR_3DSHADOW));
        if (state & DFCS_CHECKED)
            fillRows(canvas, shape->dot, corner, mark);
        return TRUE;
    }
    canvas.fillRect(box, face);
    canvas.fillRect(RECT {box.left, box.top, box.right, box.top + 1}, GetSysColor(COLOR_3DSHADOW));
    canvas.fillRect(RECT {box.left, box.top, box.left + 1, box.bottom}, GetSysColor(COLOR_3DSHADOW));
    canvas.fillRect(RECT {box.left, box.bottom - 1, box.right, box.bottom}, GetSysColor(COLOR_3DSHADOW));
    canvas.fillRect(RECT {box.right - 1, box.top, box.right, box.bottom}, GetSysColor(COLOR_3DSHADOW));
    if (state & DFCS_CHECKED) {
        // The check mark scales with the box. For a side of 13 at (0, 0) the inset is 2 and the
        // stroke 1, so it runs from (2, 6) down to (5, 11) and up to (11, 2).
        const int inset = std::max(2, side / 5);
        const int x0 = box.left + inset;
        const int x2 = box.right - inset;
        const int yMid = box.top + side / 2;
        const int x1 = x0 + (x2 - x0) / 3;
        const int yLow = box.bottom - inset;
        const int stroke = std::max(1, side / 8);
        // line() follows the DC's ROP2 mode, unlike the fills above. This stroke stops just short
        // of the joint, which the second one paints as its first point.
        canvas.line(x0, yMid, x1, yLow, mark, stroke);
        canvas.line(x1, yLow, x2, box.top + inset, mark, stroke);
    }
    return TRUE;
}
