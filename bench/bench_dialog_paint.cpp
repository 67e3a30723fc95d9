// Painting a full-screen dialog of 30 controls on the 480 x 640 screen, against the same boxes and
// texts drawn straight with Cairo. One frame: the dialog and every control repainted into the
// screen surface, which is then the composed screen.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/PeerRatio.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace {

// Compares two ways of producing a like frame: a real dialog window redrawn through the window
// layer, and boxes and texts drawn into a Cairo image surface. Both take their controls from
// layout(), so a change there reaches both sides. makeDialog() turns that list into a dialog
// template in memory and creates the window from it, while PaintCairo() scales the same units to
// pixels itself. main() sets the device root and the screen size before either one runs.
constexpr int kWidth = 480;
constexpr int kHeight = 640;
// Four bytes a pixel make 1,228,800 bytes a frame; both sides count this same amount, so their
// throughput ratio is a ratio of frames.
constexpr int kFrameBytes = kWidth * kHeight * 4;

struct Item {
    WORD classOrdinal;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
};

// 30 controls on a 137 x 183 unit dialog (the whole portrait screen): statics, buttons, check
// boxes and radio buttons.
std::vector<Item> layout()
{
    std::vector<Item> items;
    for (int row = 0; row < 10; ++row) {
        // Tops run from 4 to 4 + 9 * 17 = 157; the tallest control is 14 high, so the last row
        // ends at 171, inside the dialog's 183 units.
        const short y = static_cast<short>(4 + row * 17);
        items.push_back(Item {0x82, SS_LEFT, 4, y, 40, 12});
        items.push_back(Item {0x80, row < 6 ? BS_AUTOCHECKBOX : BS_AUTORADIOBUTTON, 48, y, 44, 12});
        items.push_back(Item {0x80, row == 9 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 96, y, 38, 14});
    }
    return items;
}

HWND makeDialog()
{
    platform::ui::DialogDescription d;
    d.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    d.cx = 137;
    d.cy = 183;
    d.pointSize = 8;
    d.typeface = u"Tahoma";
    int id = 100;
    for (const Item& item : layout()) {
        platform::ui::DialogItemDescription control;
        control.style = WS_VISIBLE | WS_CHILD | item.style;
        control.id = static_cast<DWORD>(id++);
        control.windowClass.ordinal = item.classOrdinal;
        // id has already moved on here: the first control has id 100 but takes its letter from
        // 101, and 101 % 26 = 23 gives "Item X".
        control.title.name = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + id % 26));
        control.x = item.x;
        control.y = item.y;
        control.cx = item.cx;
        control.cy = item.cy;
        d.items.push_back(control);
    }
    // These bytes are freed when the function returns while the dialog lives on, so the template
    // can serve only during the creation call.
    const std::vector<BYTE> bytes = platform::ui::writeDialogTemplate(d);
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
    return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), nullptr, proc, 0);
}

void PaintDialog(benchmark::State& state)
{
    HWND dialog = makeDialog();
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    MSG msg;
    // Messages left over from the creation are handled here, so that they don't fall into the
    // first timed frame.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // RDW_UPDATENOW has the painting done before the call returns; without it the loop would time
    // little more than marking the window invalid.
    for (auto _ : state)
        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DestroyWindow(dialog);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer: the same faces, frames and texts drawn directly with Cairo in DejaVu Sans.
void PaintCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    const std::vector<Item> items = layout();
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_paint(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 21);
        for (const Item& item : items) {
            // A dialog unit is 3.5 pixels here: 137 units give 479.5 and 183 give 640.5, about the
            // whole screen.
            const double x = item.x * 3.5;
            const double y = item.y * 3.5;
            const double w = item.cx * 3.5;
            const double h = item.cy * 3.5;
            cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
            cairo_stroke(cr);
            cairo_move_to(cr, x + 4, y + h - 8);
            cairo_show_text(cr, "Item X");
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(PaintDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintCairo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // A device of its own, so the benchmark leaves nothing in the current folder.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kx-bench-dialog-paint";
    std::filesystem::create_directories(root / ".device");
    setenv("KX_DEVICE_ROOT", root.c_str(), 1);
    platform::ui::setScreenSize(kWidth, kHeight);
    const int code = runWithRatios(argc, argv, {{"PaintDialog", "PaintCairo"}});
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so the clean-up can't
    // lose the benchmark's exit code.
    std::filesystem::remove_all(root, ec);
    return code;
}
