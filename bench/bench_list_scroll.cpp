// Scrolling a report list of 10,000 rows and 4 columns to its end a page at a time, each page
// painted: the toolkit's list, which refits its columns to the rows it has not measured yet after
// every page, against the window layer's plain list with fixed column widths. A run of the
// toolkit's list starts from a fresh fit at the top and counts the cells its fitting reads: no
// cell may be read twice, and every row must have been measured by the end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/ChildrenDialog.h"
#include "bench/PeerRatio.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr int kRows = 10000;
constexpr int kColumns = 4;
constexpr UINT kListId = 100;
// The bytes a run counts for each row scrolled past: a nominal row of the screen, so that the
// ratio line compares the times of a whole scroll.
constexpr int64_t kRowBytes = int64_t {kWidth} * 16 * 4;
constexpr UINT kFlags = kFitMeasureContents | kFitHeaderWidths | kFitGrowToClient;

// The toolkit's list counting the cells its fitting reads (reads while it refits or is fitted).
class CountingList : public CZelListCtrl {
public:
    std::vector<uint8_t> reads = std::vector<uint8_t>(static_cast<size_t>(kRows) * kColumns);
    int readTwice = 0;
    bool fitting = false;

    void startCounting()
    {
        std::fill(reads.begin(), reads.end(), 0);
        readTwice = 0;
    }
    int rowsMeasured() const
    {
        int rows = 0;
        for (int row = 0; row < kRows; ++row)
            rows += reads[static_cast<size_t>(row) * kColumns] != 0;
        return rows;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kListRefitMessage) {
            fitting = true;
            const LRESULT result = CZelListCtrl::WindowProc(message, wParam, lParam);
            fitting = false;
            return result;
        }
        if (fitting && message == LVM_GETITEMW && lParam) {
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (item->iItem >= 0 && item->iItem < kRows && item->iSubItem >= 0 && item->iSubItem < kColumns &&
                reads[static_cast<size_t>(item->iItem) * kColumns + static_cast<size_t>(item->iSubItem)]++ != 0)
                ++readTwice;
        }
        return CZelListCtrl::WindowProc(message, wParam, lParam);
    }
};

// Texts of changing lengths, so that the widths keep growing down the list.
std::u16string cellText(int row, int column)
{
    std::u16string text = column == 0 ? u"Item " : u"v";
    for (char digit : std::to_string(row * (column + 1)))
        text += static_cast<char16_t>(digit);
    return text;
}

void fill(HWND list)
{
    for (int column = 0; column < kColumns; ++column) {
        LVCOLUMNW c {};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        const std::u16string heading = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + column));
        c.pszText = const_cast<LPWSTR>(heading.c_str());
        c.cx = kWidth / kColumns;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    }
    for (int row = 0; row < kRows; ++row) {
        LVITEMW item {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        std::u16string text = cellText(row, 0);
        item.pszText = text.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int column = 1; column < kColumns; ++column) {
            text = cellText(row, column);
            item.iSubItem = column;
            item.pszText = text.data();
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
    }
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// From the top to the end a page at a time, each page painted (and, for the toolkit's list, its
// refit run from the queue); answers the pages.
int scrollToEnd(HWND list)
{
    SendMessageW(list, WM_VSCROLL, SB_TOP, 0);
    pump();
    UpdateWindow(list);
    const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    int pages = 0;
    while (static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0)) + perPage < kRows && pages <= kRows) {
        SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
        pump();
        UpdateWindow(list);
        ++pages;
    }
    return pages;
}

void report(benchmark::State& state, int pages)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRows * kRowBytes);
    state.counters["pages"] = pages;
}

void ThemedListScroll(benchmark::State& state)
{
    CWnd host;  // passes the list's notifications back to it
    HWND dialog = makeChildrenDialog(plainDialogProc, kWidth, kHeight, 0, 0x80, 0, 0, [](int) { return u""; });
    if (!dialog || !host.SubclassWindow(dialog)) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    CountingList list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT {0, 0, kWidth, kHeight}, &host, kListId);
    fill(list.m_hWnd);
    list.SendMessage(WM_TIMER, kListFitTimer);  // the first fit now, not on its timer
    pump();
    int pages = 0, readTwice = 0, measured = kRows;
    for (auto _ : state) {
        SendMessageW(list.m_hWnd, WM_VSCROLL, SB_TOP, 0);
        pump();
        list.startCounting();
        list.fitting = true;
        list.fitColumns(kFlags, -1, -1);
        list.fitting = false;
        pages = scrollToEnd(list.m_hWnd);
        readTwice += list.readTwice;
        measured = std::min(measured, list.rowsMeasured());
    }
    report(state, pages);
    state.counters["cells_read_twice"] = readTwice;
    state.counters["rows_measured"] = measured;
    host.DestroyWindow();
    if (readTwice != 0 || measured != kRows)
        state.SkipWithError("the fitting read a cell twice or left rows unmeasured");
}

void PlainListScroll(benchmark::State& state)
{
    HWND dialog = makeChildrenDialog(plainDialogProc, kWidth, kHeight, 0, 0x80, 0, 0, [](int) { return u""; });
    if (!dialog) {
        state.SkipWithError("the dialog could not be made");
        return;
    }
    HWND list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, kWidth, kHeight,
                                dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kListId)), nullptr, nullptr);
    fill(list);
    pump();
    int pages = 0;
    for (auto _ : state)
        pages = scrollToEnd(list);
    report(state, pages);
    DestroyWindow(dialog);
}

BENCHMARK(ThemedListScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainListScroll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // A device of its own, so the benchmark leaves nothing in the current folder.
    makeBenchDeviceRoot("kx-bench-list-scroll");
    platform::ui::setScreenSize(kWidth, kHeight);
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    setOwnBrandSkin(false);
    return runWithRatios(argc, argv, {{"ThemedListScroll", "PlainListScroll"}});
}
