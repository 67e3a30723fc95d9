// The open-file dialog's file list on a folder of 5,000 files of 50 types (and of 10,000): a
// rescan, its sort and the fill of the report view, against the same platform listing sorted with
// NaturalCompare into a plain report list with names and sizes. Ours and the peer's run
// interleaved, one of each for each size a round, so that a busy machine slows all alike; each
// benchmark reports the median of its rounds. Then the times of a view switch and of a header click
// (no rescan), and how the time grows from 5,000 to 10,000 files: the median of the rounds' own
// growths, so that a slow spell meets both sizes of a round. It should be about 2 (a sort of twice
// the names); the run fails past 2.75, which leaves room for a busy machine.
//   ratio FileListOurs/<files> / FileListPeer/<files>   in time: above 1, ours is slower
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/PeerRatio.h"
#include "platform/os/files/FileApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/text/NaturalCompare.h"

HINSTANCE kxBenchFileListResources();

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;
constexpr int kTypes = 50;
// The bytes a run counts for each file: a nominal row, so that the ratio line compares times.
constexpr int64_t kFileBytes = 256;

bool quickRun()
{
    const char* mib = std::getenv("KX_BENCH_MIB");
    return mib && *mib;
}

int roundCount()
{
    return quickRun() ? 3 : 9;
}

// A shown top-level window whose object passes a list's notifications back to the list.
void makeHost(CWnd& host)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"KxBenchFileListHost";
    RegisterClassW(&wc);
    host.SubclassWindow(CreateWindowExW(0, u"KxBenchFileListHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                        nullptr, nullptr, nullptr, nullptr));
}

CString folderOf(int files)
{
    CString folder;
    folder.Format(u"\\files%d", files);
    return folder;
}

void makeFolder(int files)
{
    const CString folder = folderOf(files);
    CreateDirectoryW(folder.GetString(), nullptr);
    for (int i = 0; i < files; ++i) {
        CString path;
        path.Format(u"%s\\file%d.t%02d", folder.GetString(), i, i % kTypes);
        HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            std::abort();
        DWORD written = 0;
        WriteFile(file, "data", static_cast<DWORD>(i % 5), &written, nullptr);
        CloseHandle(file);
    }
}

// The dialog's list shown in a host window; the dialog itself needs no window for its list.
struct ListedDialog {
    explicit ListedDialog(int files)
        : dialog(true, nullptr, nullptr, u"All Files (*.*)|", 0, folderOf(files).GetString(), folderOf(files).GetString(),
                 nullptr, 0, nullptr, OpenFileDlgBase::CHOOSE_FILE)
    {
        makeHost(host);
        dialog.fileList().Create(WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                 RECT {0, 0, kWidth, kHeight}, &host, kOfdFileListId);
        dialog.switchView();  // report view
    }
    ~ListedDialog()
    {
        dialog.freeEntries();
        dialog.fileList().DestroyWindow();
        host.DestroyWindow();
    }
    CWnd host;
    OpenFileDlgBase dialog;
};

// The shown lists, gone before the window layer is (main clears them).
std::map<int, std::unique_ptr<ListedDialog>> ourDialogs;
std::unique_ptr<struct PeerList> peerList;

void runOurs(int files)
{
    auto& shown = ourDialogs[files];
    if (!shown)
        shown = std::make_unique<ListedDialog>(files);
    shown->dialog.rescan();
    shown->dialog.fillList();
    if (static_cast<int>(shown->dialog.entries().size()) != files)
        std::abort();
}

struct PeerList {
    PeerList()
    {
        makeHost(host);
        list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, kWidth, kHeight,
                               host.m_hWnd, nullptr, nullptr, nullptr);
        for (int column = 0; column < 2; ++column) {
            LVCOLUMNW c {};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<LPWSTR>(column == 0 ? u"Name" : u"Size");
            c.cx = kWidth / 2;
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
        }
    }
    ~PeerList() { host.DestroyWindow(); }
    CWnd host;
    HWND list = nullptr;
};

void runPeer(int files)
{
    if (!peerList)
        peerList = std::make_unique<PeerList>();
    PeerList& peer = *peerList;
    std::vector<WIN32_FIND_DATAW> found;
    WIN32_FIND_DATAW record {};
    HANDLE search = FindFirstFileW((folderOf(files) + u"\\*.*").GetString(), &record);
    if (search == INVALID_HANDLE_VALUE)
        std::abort();
    do {
        found.push_back(record);
    } while (FindNextFileW(search, &record));
    FindClose(search);
    std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        return NaturalCompare(static_cast<int>(std::char_traits<char16_t>::length(a.cFileName)), a.cFileName,
                              static_cast<int>(std::char_traits<char16_t>::length(b.cFileName)), b.cFileName) < 0;
    });
    SendMessageW(peer.list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (auto& entry : found) {
        LVITEMW item {};
        item.mask = LVIF_TEXT;
        item.iItem = row++;
        item.pszText = entry.cFileName;
        const int at = static_cast<int>(SendMessageW(peer.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        std::u16string size;
        for (char digit : std::to_string(entry.nFileSizeLow))
            size += static_cast<char16_t>(digit);
        size += u" Bytes";
        item.iSubItem = 1;
        item.pszText = size.data();
        SendMessageW(peer.list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    }
    if (row != files)
        std::abort();
}

double secondsOf(void (*run)(int), int files)
{
    const auto start = std::chrono::steady_clock::now();
    run(files);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Rounds {
    std::vector<double> ours;
    std::vector<double> peer;
};

constexpr int kSizes[] = {5000, 10000};

// The rounds of both sizes, measured together at the first call: each round runs ours and the
// peer on each size, in an order that turns from round to round.
const Rounds& rounds(int files)
{
    static const std::map<int, Rounds> measured = [] {
        std::map<int, Rounds> made;
        for (const int size : kSizes) {
            secondsOf(runOurs, size);  // warm: the type images, the page cache
            secondsOf(runPeer, size);
        }
        for (int i = 0; i < roundCount(); ++i) {
            for (size_t k = 0; k < std::size(kSizes); ++k) {
                const int size = kSizes[i % 2 == 0 ? k : std::size(kSizes) - 1 - k];
                made[size].ours.push_back(secondsOf(runOurs, size));
                made[size].peer.push_back(secondsOf(runPeer, size));
            }
        }
        return made;
    }();
    return measured.at(files);
}

double median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& times, int files)
{
    const double middle = median(times);
    for (auto _ : state)
        state.SetIterationTime(middle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * kFileBytes);
}

void FileListOurs(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    report(state, rounds(files).ours, files);
}

void FileListPeer(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    report(state, rounds(files).peer, files);
}

// A view switch and a header click on the list of 5,000 files: no rescan, only the fill.
void FileListViewSwitch(benchmark::State& state)
{
    ListedDialog shown(5000);
    shown.dialog.rescan();
    shown.dialog.fillList();
    for (auto _ : state)
        shown.dialog.switchView();
    state.counters["files"] = 5000;
}

void FileListHeaderClick(benchmark::State& state)
{
    ListedDialog shown(5000);
    shown.dialog.rescan();
    shown.dialog.fillList();
    int column = 0;
    for (auto _ : state)
        shown.dialog.onHeaderClick(column++ % kFileListColumns);
    state.counters["files"] = 5000;
}

BENCHMARK(FileListOurs)->Arg(5000)->Arg(10000)->UseManualTime()->Iterations(roundCount())->Unit(benchmark::kMillisecond);
BENCHMARK(FileListPeer)->Arg(5000)->Arg(10000)->UseManualTime()->Iterations(roundCount())->Unit(benchmark::kMillisecond);
BENCHMARK(FileListViewSwitch)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(FileListHeaderClick)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    makeBenchDeviceRoot("kx-bench-file-list");
    platform::ui::setScreenSize(kWidth, kHeight);
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    platform::ui::setCurrentResourceModule(kxBenchFileListResources());
    setOwnBrandSkin(false);
    startToolkit();
    makeFolder(5000);
    makeFolder(10000);
    const std::string suffix = "/iterations:" + std::to_string(roundCount()) + "/manual_time";
    int status = runWithRatios(argc, argv,
                               {{"FileListOurs/5000" + suffix, "FileListPeer/5000" + suffix},
                                {"FileListOurs/10000" + suffix, "FileListPeer/10000" + suffix}},
                               RatioOf::Time);
    {
        std::vector<double> growths;
        for (size_t i = 0; i < rounds(5000).ours.size(); ++i)
            growths.push_back(rounds(10000).ours[i] / rounds(5000).ours[i]);
        const double growth = median(growths);
        std::printf("growth FileListOurs 10000 / 5000 files = %.2f in time, the median of %zu rounds (about 2; "
                    "fails past 2.75)\n",
                    growth, growths.size());
        if (growth > 2.75 && !quickRun())
            status = 1;
    }
    ourDialogs.clear();
    peerList.reset();
    stopToolkit();
    return status;
}
