// The edit field of a themed combo box: a suggestion edit that keeps its right edge at the combo's
// drop button whenever it is sized.
#pragma once

#include "source_vk/vkUiUtils/controls/CSuggestionEdit.h"

class CZelButton;

class CZelComboEdit : public CSuggestionEdit {
public:
    // `dropButton` is the combo's drop button; a missing one is reported.
    explicit CZelComboEdit(CZelButton* dropButton);

protected:
    void OnSize(UINT type, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    CZelButton* dropButton_;
};
