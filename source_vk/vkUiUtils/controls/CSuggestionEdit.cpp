/*
 * Answers the suggestion query with the field's own SuggestionSource base, cast first because its
 * address may differ from the object's.
 */
#include "source_vk/vkUiUtils/controls/CSuggestionEdit.h"

BEGIN_MESSAGE_MAP(CSuggestionEdit, CEdit)
    ON_MESSAGE(kSuggestionSourceMessage, OnGetSuggestionSource)
END_MESSAGE_MAP()

LRESULT CSuggestionEdit::OnGetSuggestionSource(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(static_cast<SuggestionSource*>(this));
}
