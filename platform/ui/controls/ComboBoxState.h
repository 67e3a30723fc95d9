// What the "ComboBox" class keeps per combo box, shared by its sources.
#pragma once

#include <string>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct ComboState : WindowExtension {
    HWND edit = nullptr;  // the edit field (id 1001) of the simple and drop-down styles
    HWND list = nullptr;  // the list: a child of a simple combo, else a top-level window
    bool dropped = false;
    bool focused = false;
    bool quiet = false;  // while the combo itself sets its edit field's text
    int fieldHeight = 0;
    int listHeight = 0;    // of the dropped list, from the height the combo was made with
    int droppedWidth = 0;  // 0: the combo's own width
};

DWORD comboType(HWND combo);  // CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST
RECT comboButtonRect(HWND combo, const ComboState& state);
RECT comboItemRect(HWND combo, const ComboState& state);
// Shows the chosen item in the field (the edit field's text, or the combo's own). Without a
// choice the edit field keeps its text unless `clearEdit`.
void comboShowChoice(HWND combo, ComboState& state, bool clearEdit = false);
void comboDropDown(HWND combo, ComboState& state);
void comboCloseUp(HWND combo, ComboState& state, bool ok);
// The parent hears `code` from the combo.
void comboNotify(HWND combo, WORD code);
void paintComboBox(HWND combo, HDC dc);
// Keys for the combo (from the combo itself or its edit field); true when used.
bool comboKey(HWND combo, ComboState& state, WPARAM key);
// The window procedures of the combo's list and edit field.
LRESULT comboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui
