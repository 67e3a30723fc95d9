/*
 * Records the column widths of a dialog's list views as percentages when constructed and sets them
 * again when destroyed. The object therefore has to be created before the relayout and go out of
 * scope after it, while the dialog is laid out in its new size.
 */
#include "source_vk/vkUiUtils/layout/ListColumnKeeper.h"

#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/WindowKind.h"

namespace {

std::vector<int> columnPercents(HWND list, LONG clientWidth)
{
    std::vector<int> percents;
    // Asks for one column after another until the list refuses an index, so no column count is
    // needed.
    for (int column = 0;; ++column) {
        LVCOLUMNW fields {};
        fields.mask = LVCF_WIDTH;
        if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&fields)))
            break;
        // Rounds down, and 100LL keeps the product out of 32-bit range: 100 pixels of 240 are
        // stored as 41, which gives 196 when the client is 480 wide.
        percents.push_back(clientWidth > 0 ? static_cast<int>(100LL * fields.cx / clientWidth) : 0);
    }
    return percents;
}

}  // namespace

ListColumnKeeper::ListColumnKeeper(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (getWindowKind(child) != WK_LIST_VIEW)
            continue;
        RECT client {};
        GetClientRect(child, &client);
        std::vector<int> percents = columnPercents(child, client.right - client.left);
        if (!percents.empty())
            lists_.push_back(KeptList {child, std::move(percents)});
    }
}

ListColumnKeeper::~ListColumnKeeper()
{
    for (const KeptList& kept : lists_) {
        // The list may have been destroyed during the relayout.
        if (!IsWindow(kept.list))
            continue;
        RECT client {};
        GetClientRect(kept.list, &client);
        const long long width = client.right - client.left;
        for (size_t column = 0; column < kept.percents.size(); ++column) {
            // Whole pixels of a whole percentage, computed exactly.
            const auto pixels = static_cast<int>(width * kept.percents[column] / 100);
            SendMessageW(kept.list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(pixels, 0));
        }
    }
}
