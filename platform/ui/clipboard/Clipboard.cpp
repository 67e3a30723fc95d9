// The clipboard of the process. Text put in one of the three text formats is kept as given and
// converted to the other two when they are asked for; a program that empties the clipboard and
// sets text back in the format it read keeps that format first.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform/ui/internal/UiState.h"

namespace {

// Keeps the clipboard of the process as a list of format and block pairs. A caller opens it, reads
// or changes the entries from the same thread, then closes it. Questions about availability, count
// and owner need no opening. Text is converted late: GetClipboardData reads the given text through
// wideFrom, builds the wanted block with blockFor and stores it as a synthesized entry, so it is
// freed with the others. Until then visibleFormats lists the formats that could be made.
struct Entry {
    UINT format = 0;
    HANDLE data = nullptr;
    bool synthesized = false;  // made from another text format on request
};

// The mutex covers single calls. Between OpenClipboard and CloseClipboard it is `open` with
// `openThread` that keeps other threads out.
struct ClipboardState {
    std::recursive_mutex mutex;
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::vector<Entry> entries;  // in the order they were set
};

ClipboardState& clip()
{
    static ClipboardState c;
    return c;
}

bool isText(UINT format)
{
    return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// Compares the thread and not the window, so a call needs no window handle to prove its right.
bool heldByCaller(const ClipboardState& c)
{
    return c.open && c.openThread == platform::ui::currentThreadId();
}

// The pointer leads into the vector: adding or erasing an entry makes it invalid.
Entry* findEntry(ClipboardState& c, UINT format)
{
    auto it = std::find_if(c.entries.begin(), c.entries.end(), [&](const Entry& e) { return e.format == format; });
    return it == c.entries.end() ? nullptr : &*it;
}

// Skips converted entries, so a conversion starts from the text that was given and not from one
// that may have lost characters on the way.
const Entry* firstText(const ClipboardState& c)
{
    for (const Entry& e : c.entries) {
        if (isText(e.format) && !e.synthesized)
            return &e;
    }
    return nullptr;
}

// The text of a block up to its first zero (or its end).
std::u16string wideFrom(UINT format, HANDLE block)
{
    const SIZE_T size = GlobalSize(block);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes)
        return {};
    if (format == CF_UNICODETEXT) {
        // Half the byte size, rounded down: a block of 7 bytes gives 3 units and the odd byte is
        // ignored.
        std::u16string text(reinterpret_cast<const char16_t*>(bytes), size / 2);
        GlobalUnlock(block);
        // With no zero in the block, find gives npos and substr keeps the whole text.
        return text.substr(0, text.find(u'\0'));
    }
    std::string narrow(reinterpret_cast<const char*>(bytes), size);
    GlobalUnlock(block);
    narrow = narrow.substr(0, narrow.find('\0'));
    const UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    // The first call counts the units and the second fills them. The max below keeps a negative
    // count from turning into a huge size.
    const int units = MultiByteToWideChar(page, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(std::max(units, 0)), u'\0');
    MultiByteToWideChar(page, 0, narrow.data(), static_cast<int>(narrow.size()), text.data(), units);
    return text;
}

// A new block holding the text in `format`, with its terminating zero.
HANDLE blockFor(UINT format, std::u16string_view text)
{
    if (format == CF_UNICODETEXT) {
        // GHND zeroes the block, so the extra unit is the terminator without being written: "ab"
        // takes (2 + 1) * 2 = 6 bytes.
        HANDLE block = GlobalAlloc(GHND, (text.size() + 1) * 2);
        if (auto* out = static_cast<char16_t*>(GlobalLock(block)))
            std::copy(text.begin(), text.end(), out);
        GlobalUnlock(block);
        return block;
    }
    const UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // One byte more than the converted text, left zero as its end.
    HANDLE block = GlobalAlloc(GHND, static_cast<SIZE_T>(std::max(bytes, 0)) + 1);
    if (auto* out = static_cast<char*>(GlobalLock(block)))
        WideCharToMultiByte(page, 0, text.data(), length, out, bytes, nullptr, nullptr);
    GlobalUnlock(block);
    return block;
}

// The formats a reader sees: those set, then the text formats made from the first text set.
std::vector<UINT> visibleFormats(const ClipboardState& c)
{
    std::vector<UINT> formats;
    for (const Entry& e : c.entries)
        formats.push_back(e.format);
    // With CF_OEMTEXT alone set and nothing converted yet, the order is CF_OEMTEXT,
    // CF_UNICODETEXT, CF_TEXT.
    if (firstText(c)) {
        for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
            if (std::find(formats.begin(), formats.end(), f) == formats.end())
                formats.push_back(f);
        }
    }
    return formats;
}

void freeEntries(ClipboardState& c)
{
    for (const Entry& e : c.entries)
        GlobalFree(e.data);
    c.entries.clear();
}

// Returns false so that a BOOL function can fail in one statement; the others call it for the
// error code and return their own null or 0.
bool notOpen()
{
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

}  // namespace

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    // The same thread may open again with the same window. No count is kept, so one CloseClipboard
    // ends it.
    if (c.open && (c.openThread != platform::ui::currentThreadId() || c.openWindow != owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.openThread = platform::ui::currentThreadId();
    c.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    if (!heldByCaller(c))
        return notOpen();
    // The owner stays set, so GetClipboardOwner still answers after closing.
    c.open = false;
    c.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    if (!heldByCaller(c))
        return notOpen();
    freeEntries(c);
    // Ownership changes on emptying, not on opening, and goes to the window given to
    // OpenClipboard.
    c.owner = c.openWindow;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    if (!heldByCaller(c)) {
        notOpen();
        return nullptr;
    }
    // Locking serves as the test that the handle names a live block. After a refusal the block is
    // still the caller's.
    if (!data || !GlobalLock(data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GlobalUnlock(data);
    // Text formats made from earlier text no longer stand for what is set now.
    if (isText(format)) {
        c.entries.erase(std::remove_if(c.entries.begin(), c.entries.end(),
                                       [](const Entry& e) {
                                           // Erasing an entry drops just the handle, so the block
                                           // is freed here. This runs before findEntry, whose
                                           // pointer the erase would spoil.
                                           if (e.synthesized)
                                               GlobalFree(e.data);
                                           return e.synthesized;
                                       }),
                        c.entries.end());
    }
    if (Entry* e = findEntry(c, format)) {
        // Setting the same block again must not free it, since it stays in use. A replaced format
        // keeps its place in the order.
        if (e->data != data)
            GlobalFree(e->data);
        e->data = data;
    } else {
        c.entries.push_back(Entry {format, data, false});
    }
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    if (!heldByCaller(c)) {
        notOpen();
        return nullptr;
    }
    if (Entry* e = findEntry(c, format))
        return e->data;
    const Entry* source = isText(format) ? firstText(c) : nullptr;
    if (!source)
        return nullptr;
    HANDLE made = blockFor(format, wideFrom(source->format, source->data));
    // Stored, so the clipboard owns the block and a second request gets the same one. Adding it
    // may move the entries, so `source` is not used after this.
    c.entries.push_back(Entry {format, made, true});
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    const std::vector<UINT> formats = visibleFormats(c);
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

int CountClipboardFormats()
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(visibleFormats(c).size());
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    if (!heldByCaller(c)) {
        notOpen();
        return 0;
    }
    // Clears the error so that a caller can tell 0 at the end of the list from 0 for a clipboard
    // it has not opened.
    SetLastError(ERROR_SUCCESS);
    const std::vector<UINT> formats = visibleFormats(c);
    if (format == 0)
        return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), format);
    return (it == formats.end() || it + 1 == formats.end()) ? 0 : *(it + 1);
}

HWND GetClipboardOwner()
{
    ClipboardState& c = clip();
    std::lock_guard lock(c.mutex);
    return c.owner;
}

namespace platform::ui {

bool readClipboardText(HWND window, std::u16string& text)
{
    text.clear();
    if (!OpenClipboard(window))
        return false;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    // The text is copied before closing; afterwards another thread could empty the clipboard and
    // free the block.
    if (block)
        text = wideFrom(CF_UNICODETEXT, block);
    CloseClipboard();
    return block != nullptr;
}

bool writeClipboardText(HWND window, std::u16string_view text)
{
    if (!OpenClipboard(window))
        return false;
    // Drops the other formats too and makes `window` the owner.
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, blockFor(CF_UNICODETEXT, text)) != nullptr;
    CloseClipboard();
    return set;
}

}  // namespace platform::ui
