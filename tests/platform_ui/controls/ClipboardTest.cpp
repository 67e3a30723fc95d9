/*
 * Checks the clipboard calls against real global memory blocks: conversion between the text
 * formats, and the rule that one opener holds the clipboard at a time. Changes need an open
 * clipboard, and a block passes to the clipboard only when SetClipboardData succeeds.
 */
#include <cstring>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

// The block is zero-filled and one byte longer than the text, so the copy needs no terminator of
// its own. The caller owns it until the clipboard accepts it.
HANDLE narrowBlock(const char* text)
{
    HANDLE block = GlobalAlloc(GHND, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text));
    GlobalUnlock(block);
    return block;
}

}  // namespace

TEST(Clipboard, TextInOneFormatIsReadInAllThree)
{
    UiDevice device;
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TEXT, narrowBlock("caf\xE9")), nullptr);  // the device's ANSI page
    EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
    // One format was set; the other two text formats are offered by conversion and counted too.
    EXPECT_EQ(CountClipboardFormats(), 3);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"caf\u00e9");
    GlobalUnlock(wide);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), wide);  // made once, kept by the clipboard
    EXPECT_EQ(GetClipboardData(2), nullptr);
    // Setting text again drops what was made from the old text.
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, GlobalAlloc(GHND, 8)), nullptr);
    ASSERT_TRUE(CloseClipboard());
    std::u16string text;
    EXPECT_TRUE(platform::ui::readClipboardText(nullptr, text));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
}

TEST(Clipboard, IsHeldByOneOpenerAtATime)
{
    UiDevice device;
    HWND host = makeHost();
    ASSERT_TRUE(OpenClipboard(host));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), host);
    bool otherOpened = true;
    DWORD otherError = 0;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr);
        // The last error is kept per thread, so it has to be read inside the thread that failed.
        otherError = GetLastError();
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(otherError, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(CloseClipboard());
    // Closed: changes are refused and the block stays the caller's.
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    HANDLE block = narrowBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    // The refused call took no ownership, so the block must be freed here.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);  // a second free is recognised
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseClipboard());
    DestroyWindow(host);
}
