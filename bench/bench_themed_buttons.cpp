// Painting a 480 x 640 dialog laid out as an on-screen keyboard: 50 toolkit buttons (42 keys with
// captions, 8 with pictures), against the same dialog with the window layer's plain push buttons
// (captions on all 50; plain buttons draw no pictures). A frame is the dialog and every button
// repainted through their paint path into the screen surface, which is then the composed screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ChildrenDialog.h"
#include "bench/PeerRatio.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/AppFolders.h"

HINSTANCE kxBenchButtonResources();

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr int kFrameBytes = kWidth * kHeight * 4;
constexpr int kColumns = 10;
constexpr int kRows = 5;
constexpr int kKeys = kColumns * kRows;
constexpr int kPictureKeys = 8;  // the last row's first eight keys
constexpr int kFirstId = 100;
constexpr int kKeyPicture = 15756;  // one of the toolkit's pictures

DlgPainter* painter = nullptr;  // the themed dialog's, while it lives

INT_PTR themedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_ERASEBKGND) {
        painter->eraseBackground(reinterpret_cast<HDC>(wParam), dialog);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return reinterpret_cast<INT_PTR>(painter->getControlColors(
                dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    return FALSE;
}

// The keys' captions, row by row.
std::u16string caption(int key)
{
    static const char16_t keys[] = u"1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./";
    if (key < static_cast<int>(std::size(keys)) - 1)
        return std::u16string(1, keys[key]);
    return u"Key " + std::u16string(1, static_cast<char16_t>(u'0' + key % 10));
}

// The full-screen dialog with the keyboard in its lower half, keys placed in pixels.
HWND makeDialog(DLGPROC proc)
{
    HWND dialog = makeChildrenDialog(proc, kWidth, kHeight, kKeys, 0x80, BS_PUSHBUTTON, kFirstId, caption);
    if (!dialog)
        return nullptr;
    const int keyWidth = kWidth / kColumns;
    const int keyHeight = 56;
    for (int i = 0; i < kKeys; ++i)
        MoveWindow(GetDlgItem(dialog, kFirstId + i), (i % kColumns) * keyWidth + 2,
                   kHeight - (kRows - i / kColumns) * keyHeight + 2, keyWidth - 4, keyHeight - 4, FALSE);
    return dialog;
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

void redraw(HWND dialog)
{
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

double themedMilliseconds = 0;  // a themed frame's time, from the last run

// Paints the frames the run asks for; answers a frame's time in milliseconds (0 without frames).
double paintFrames(benchmark::State& state, HWND dialog)
{
    redraw(dialog);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        redraw(dialog);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.iterations() == 0)
        return 0;
    return std::chrono::duration<double, std::milli>(elapsed).count() / static_cast<double>(state.iterations());
}

void ThemedButtons(benchmark::State& state)
{
    auto own = std::make_unique<DlgPainter>();
    painter = own.get();
    // The dialog has an object of the framework, which passes the owner drawing to the buttons.
    CWnd object;
    HWND dialog = makeDialog(themedProc);
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    object.SubclassWindow(dialog);
    subclassChildButtons(dialog);
    int pictured = 0;
    for (int i = kKeys - kColumns; i < kKeys - kColumns + kPictureKeys; ++i)
        if (auto* key = dynamic_cast<CZelButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, kFirstId + i)))) {
            key->loadBitmap(kKeyPicture);
            ++pictured;
        }
    pump();
    if (pictured != kPictureKeys) {
        object.DestroyWindow();
        flushDeferredButtons();
        painter = nullptr;
        state.SkipWithError("the keys were not themed");
        return;
    }
    themedMilliseconds = paintFrames(state, dialog);
    object.DestroyWindow();
    flushDeferredButtons();
    painter = nullptr;
}

void PlainButtons(benchmark::State& state)
{
    HWND dialog = makeDialog(plainDialogProc);
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    pump();
    paintFrames(state, dialog);
    DestroyWindow(dialog);
}

BENCHMARK(ThemedButtons)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainButtons)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // A device of its own, so the benchmark leaves nothing in the current folder.
    const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("kx-bench-themed-buttons-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / ".device");
    setenv("KX_DEVICE_ROOT", root.c_str(), 1);
    platform::ui::setScreenSize(kWidth, kHeight);
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    platform::ui::setCurrentResourceModule(kxBenchButtonResources());
    setOwnBrandSkin(false);
    const int code = runWithRatios(argc, argv, {{"ThemedButtons", "PlainButtons"}});
    if (themedMilliseconds > 0)
        std::printf("themed keyboard %.2f ms a frame (goal: under 10 ms)\n", themedMilliseconds);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return code;
}
