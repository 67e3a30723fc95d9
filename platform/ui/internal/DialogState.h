// What the dialog manager keeps for each dialog window.
#pragma once

#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct DialogState : WindowExtension {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    WORD defaultId = 0;  // 0: none set with DM_SETDEFID
    HWND savedFocus = nullptr;
    HFONT ownFont = nullptr;  // made from the template, deleted with the dialog
};

std::shared_ptr<DialogState> dialogStateOf(HWND dialog);

// A modal dialog's owner is disabled before the dialog is made (true when this call did it).
bool disableOwnerOfModal(HWND owner);
// Runs a dialog made hidden as a modal dialog until EndDialog, destroys it and answers EndDialog's
// result (-1 when the dialog is null or the loop ended otherwise); then enables the owner again
// when `ownerDisabled`.
INT_PTR runModalDialog(HWND dialog, HWND owner, bool ownerDisabled);

}  // namespace platform::ui
