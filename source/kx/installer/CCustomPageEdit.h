// The text field of the custom pages: the toolkit's field, where Enter in a single-line field
// moves the focus on as Tab does.
#pragma once

#include "source_vk/vkUiUtils/controls/CZelEdit.h"

class CCustomPageEdit : public CZelEdit {
    DECLARE_DYNAMIC(CCustomPageEdit)
public:
    CCustomPageEdit() = default;

    BOOL PreTranslateMessage(MSG* message) override;
};
