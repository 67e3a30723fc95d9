// What the "ListBox" class keeps per list, shared by its sources.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

struct ListBoxState : WindowExtension {
    std::vector<ListItem> items;
    int selected = -1;  // a single-selection list's item
    int caret = 0;      // the item with the focus rectangle
    int top = 0;        // the first item shown
    int itemHeight = 0;
    bool focused = false;
    bool tracking = false;
    HWND combo = nullptr;  // the combo box this list belongs to

    int count() const { return static_cast<int>(items.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
};

DWORD listStyle(HWND list);
bool listHasStrings(HWND list);  // texts kept (not owner-drawn, or owner-drawn with LBS_HASSTRINGS)
int listVisibleItems(HWND list, const ListBoxState& state);
// The item at a client point, or -1 below the last item.
int listItemAt(HWND list, const ListBoxState& state, POINT client);
RECT listItemRect(HWND list, const ListBoxState& state, int index);
// Scrolls so that `index` shows; true when the view moved.
bool listShow(HWND list, ListBoxState& state, int index);
void paintListBox(HWND list, HDC dc);
// Tells of a change: the combo box of a combo's list always hears, a list's parent with LBS_NOTIFY.
void listNotify(HWND list, const ListBoxState& state, WORD code);
// Keys and the pointer.
LRESULT listInput(HWND list, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui
