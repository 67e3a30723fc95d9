// An edit field with a type-ahead dictionary: the soft keyboard asks it for its word source with
// kSuggestionSourceMessage and offers the words as the user types. The dictionary starts empty.
#pragma once

#include "platform/ui/mfc/CEdit.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source_vk/vkutils/SuggestionDict.h"

// Answered with the window's SuggestionSource pointer (0 when it has none).
constexpr UINT kSuggestionSourceMessage = 0xA364;

class CSuggestionEdit : public CEdit, public SuggestionDict {
protected:
    LRESULT OnGetSuggestionSource(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
