// Painting a themed 800 x 480 dialog: its background picture and 30 transparent texts whose
// brushes are cut from the picture under them (the toolkit's painter), against the same dialog
// painted plain (the dialog manager's face colour and the statics' own colours). The picture is a
// 24-bit BMP made here in a device of the benchmark's own.
//   ThemedFirstPaint  every frame forgets the controls' brushes first, as a dialog's first paint
//   ThemedRepaint     the brushes stay cut from the first frame, as every later repaint
// A frame is the dialog and every control repainted through their paint path.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ChildrenDialog.h"
#include "bench/PeerRatio.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kFrameBytes = kWidth * kHeight * 4;
constexpr int kTexts = 30;

void put(std::string& out, size_t at, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 24-bit bottom-up BMP of the screen's size: soft diagonal bands, as a product's background.
std::string backgroundBmp()
{
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    std::string out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put(out, 2, static_cast<unsigned>(54 + stride * kHeight), 4);
    put(out, 10, 54, 4);
    put(out, 14, 40, 4);
    put(out, 18, kWidth, 4);
    put(out, 22, kHeight, 4);
    put(out, 26, 1, 2);
    put(out, 28, 24, 2);
    put(out, 34, static_cast<unsigned>(stride * kHeight), 4);
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            out.push_back(static_cast<char>(160 + (x + y) % 64));  // blue
            out.push_back(static_cast<char>(120 + y * 64 / kHeight));
            out.push_back(static_cast<char>(40 + x * 64 / kWidth));
        }
        out.append(static_cast<size_t>(stride - kWidth * 3), '\0');
    }
    return out;
}

bool writeBackground()
{
    std::filesystem::path host;
    if (!platform::mapDevicePath(getBackgroundFileName().GetString(), host))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    std::ofstream file(host, std::ios::binary);
    const std::string bytes = backgroundBmp();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

DlgPainter* painter = nullptr;  // the themed dialog's, while it lives

INT_PTR themedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_ERASEBKGND:
        painter->eraseBackground(reinterpret_cast<HDC>(wParam), dialog);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(painter->getControlColors(dialog, reinterpret_cast<HDC>(wParam),
                                                                   reinterpret_cast<HWND>(lParam), kCtlColorStatic));
    default:
        return FALSE;
    }
}

// The full-screen dialog with 30 texts in three columns of ten, placed in pixels.
HWND makeDialog(DLGPROC proc)
{
    HWND dialog = makeChildrenDialog(proc, kWidth, kHeight, kTexts, 0x82, SS_LEFT, 100, [](int i) {
        return u"Transparent text " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    });
    if (!dialog)
        return nullptr;
    for (int i = 0; i < kTexts; ++i)
        MoveWindow(GetDlgItem(dialog, 100 + i), 20 + (i / 10) * 260, 10 + (i % 10) * 46, 240, 36, FALSE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return dialog;
}

void redraw(HWND dialog)
{
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

double repaintMilliseconds = 0;  // a themed repaint's time, from the last run

void finish(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void paintThemed(benchmark::State& state, bool firstPaint)
{
    auto own = std::make_unique<DlgPainter>();
    painter = own.get();
    if (!getBackgroundBitmap()) {
        state.SkipWithError("the background picture did not load");
        return;
    }
    HWND dialog = makeDialog(themedProc);
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    redraw(dialog);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (firstPaint)
            painter->refresh();
        redraw(dialog);
    }
    if (!firstPaint && state.iterations() > 0)
        repaintMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
    DestroyWindow(dialog);
    painter = nullptr;
    finish(state);
}

void ThemedFirstPaint(benchmark::State& state)
{
    paintThemed(state, true);
}

void ThemedRepaint(benchmark::State& state)
{
    paintThemed(state, false);
}

void PlainPaint(benchmark::State& state)
{
    HWND dialog = makeDialog(plainDialogProc);
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    for (auto _ : state)
        redraw(dialog);
    DestroyWindow(dialog);
    finish(state);
}

BENCHMARK(ThemedFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(ThemedRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // A device of its own, so the benchmark leaves nothing in the current folder.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("kx-bench-themed-dialog-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / ".device");
    setenv("KX_DEVICE_ROOT", root.c_str(), 1);
    platform::ui::setScreenSize(kWidth, kHeight);
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    setOwnBrandSkin(true);
    setImagesFolder(u"\\images");
    int code = 1;
    if (!writeBackground()) {
        std::fprintf(stderr, "the background picture could not be written\n");
    } else {
        code = runWithRatios(argc, argv, {{"ThemedFirstPaint", "PlainPaint"}, {"ThemedRepaint", "PlainPaint"}});
        if (repaintMilliseconds > 0)
            std::printf("themed repaint %.2f ms a frame (goal: under 10 ms)\n", repaintMilliseconds);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return code;
}
