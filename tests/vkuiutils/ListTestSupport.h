// Helpers of the themed list's and header's tests: a shown host window whose object passes the
// list's notifications back to the list, and a report list in it that notes the rows it is asked
// to read while a test listens.
#pragma once

#include <set>
#include <string>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace uitest {

constexpr UINT kTestListId = 77;

// A list that notes the rows of its cell reads while `listening`.
class RecordingList : public CZelListCtrl {
public:
    using CZelListCtrl::CZelListCtrl;
    bool listening = false;
    std::set<int> rowsRead;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (listening && message == LVM_GETITEMW && lParam)
            rowsRead.insert(reinterpret_cast<const LVITEMW*>(lParam)->iItem);
        return CZelListCtrl::WindowProc(message, wParam, lParam);
    }
};

class ListHost {
public:
    explicit ListHost(DWORD listStyle, bool checkBoxes = false, RECT place = {10, 10, 310, 390}) : list(checkBoxes)
    {
        registerTestClass(u"KxZelListHost");
        host.SubclassWindow(CreateWindowExW(0, u"KxZelListHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                                            nullptr, nullptr, nullptr, nullptr));
        SetForegroundWindow(host.m_hWnd);
        pump();
        // Not pumped: the list's first fit (10 ms on) comes after the caller added columns.
        list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | listStyle, place, &host, kTestListId);
    }
    ~ListHost() { host.DestroyWindow(); }
    ListHost(const ListHost&) = delete;
    ListHost& operator=(const ListHost&) = delete;

    void addColumns(std::initializer_list<const WCHAR*> texts)
    {
        int at = 0;
        for (const WCHAR* text : texts)
            list.InsertColumn(at++, text, LVCFMT_LEFT, 20);
    }
    void addRows(int count, int columns, const std::u16string& prefix = u"row ")
    {
        for (int row = 0; row < count; ++row) {
            const std::u16string text = prefix + std::u16string(1, static_cast<char16_t>(u'a' + row % 26));
            list.InsertItem(row, text.c_str());
            for (int column = 1; column < columns; ++column)
                list.SetItemText(row, column, text.c_str());
        }
    }
    std::vector<int> widths() const
    {
        std::vector<int> result;
        for (int j = 0; j < list.header().GetItemCount(); ++j)
            result.push_back(list.GetColumnWidth(j));
        return result;
    }
    int clientWidth() const
    {
        RECT client {};
        list.GetClientRect(&client);
        return client.right;
    }
    POINT screenPoint(int x, int y) const
    {
        POINT p {x, y};
        ::ClientToScreen(list.m_hWnd, &p);
        return p;
    }

    CWnd host;
    RecordingList list;
};

// A shown list with the columns and, in every column, `rows` rows of short texts (prefix and a
// letter), on a fresh device with the toolkit's theme.
struct ListSetup {
    ListSetup(DWORD style, std::initializer_list<const WCHAR*> columns, int rows, const std::u16string& prefix = u"row ",
              bool checkBoxes = false)
        : host(style, checkBoxes)
    {
        host.addColumns(columns);
        host.addRows(rows, static_cast<int>(columns.size()), prefix);
        // The list fits its columns once, 10 ms after it was made: let that pass first (that fit
        // leaves the last-column mode).
        for (int wait = 0; wait < 300 && host.list.fitOptions().lastColumnMode == 1; ++wait) {
            Sleep(10);
            pump();
        }
    }
    UiDevice device;
    SavedTheme theme;
    ListHost host;
};

}  // namespace uitest
