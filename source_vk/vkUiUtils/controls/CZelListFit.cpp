// The list's column fitting: header and content widths per fitted column, rows measured a few
// pages around the visible ones and never twice, and the total stretched or shrunk to the client.
#include <algorithm>

#include "platform/ui/controls/ImageListApi.h"
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kCellTextLimit = 260;
constexpr UINT kItemIndent = 0x0010;      // LVIF_INDENT
constexpr DWORD kSubItemImageStyle = 0x1000;
// The negative value is LVSCW_AUTOSIZE_USEHEADER: it loses to a larger minimumWidth in applyFit
// and otherwise lets the list size the column to its header text.
constexpr int kSizeToHeader = -2;

int iconWidth(HIMAGELIST images)
{
    int width = 0;
    int height = 0;
    return images && ImageList_GetIconSize(images, &width, &height) ? width : 0;
}

}  // namespace

// Drawing is suspended while columns are set, unless the application switched it off itself.
class ListRedrawLock {
public:
    explicit ListRedrawLock(CZelListCtrl& list) : list_(list)
    {
        // With drawing already off, locked_ stays false and the destructor sends nothing: an inner
        // lock must not switch drawing on while an outer one still needs it off.
        if (list_.redrawOff_ || list_.redrawLocked_)
            return;
        // Set before the FALSE message and cleared after the TRUE one, so redrawLocked_ is true
        // while the list handles either of them.
        list_.redrawLocked_ = true;
        locked_ = true;
        list_.SendMessage(WM_SETREDRAW, FALSE);
    }
    ~ListRedrawLock()
    {
        if (!locked_)
            return;
        list_.SendMessage(WM_SETREDRAW, TRUE);
        list_.redrawLocked_ = false;
        list_.Invalidate();
    }
    ListRedrawLock(const ListRedrawLock&) = delete;
    ListRedrawLock& operator=(const ListRedrawLock&) = delete;

private:
    CZelListCtrl& list_;
    bool locked_ = false;
};

// Answers the rows still to be measured as a half-open range, empty when there is nothing to do.
// With 1000 rows, 20 per page and top 500, span is 300 and the range 350 to 670. Top 600 then
// needs nothing, while top 660 wants 510 to 830 and is trimmed to 670 to 830.
RowRange rowsToMeasure(int count, int top, int perPage, int measuredFirst, int measuredEnd)
{
    const bool measured = measuredFirst >= 0 && measuredEnd > measuredFirst;
    if (count <= 0 || (measured && measuredFirst <= 0 && measuredEnd >= count))
        return {};
    RowRange range {0, count};
    const int span = std::max(perPage * 10, 300);
    if (span < count) {
        if (measured && top >= measuredFirst && top + perPage <= measuredEnd)
            return {};
        range.first = std::clamp(top - span / 2, 0, count);
        range.end = std::clamp(top + perPage + span / 2, 0, count);
    }
    // Cuts off the side already measured. After 350 to 670, scrolling up to top 340 wants 190 to
    // 510 and keeps 190 to 350; a far jump has no overlap and passes unchanged.
    if (measured) {
        if (range.first > measuredFirst)
            range.first = std::max(range.first, measuredEnd);
        if (range.end < measuredEnd)
            range.end = std::min(range.end, measuredFirst);
    }
    return range;
}

int CZelListCtrl::headerColumnCount() const
{
    // Asks the list window for its header instead of using header_, so the count does not depend
    // on headerBound_.
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

bool CZelListCtrl::isFitActive() const
{
    // The view type is a two-bit field, not a flag: LVS_LIST contains the LVS_REPORT bit, so the
    // masked value has to be compared whole.
    return fitConfigured_ && m_hWnd && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT && headerColumnCount() > 0 &&
           !header_.isUserResized();
}

void CZelListCtrl::configureFit(UINT flags, int first, int end, int growColumn, int shrinkColumn)
{
    // Fresh options drop the widths and measured rows of the previous fit, so the next applyFit
    // computes them again.
    fit_ = ColumnFitOptions();
    fitConfigured_ = true;
    fit_.flags = flags;
    fit_.lastColumnMode = 0;
    fit_.firstColumn = first;
    fit_.endColumn = end;
    fit_.growColumn = growColumn;
    fit_.shrinkColumn = shrinkColumn;
}

int CZelListCtrl::fitColumns(UINT flags, int growColumn, int shrinkColumn)
{
    const int columns = headerColumnCount();
    if (columns <= 0)
        return -1;
    configureFit(flags, 0, columns, growColumn, shrinkColumn);
    applyFit();
    return fit_.totalWidth;
}

int CZelListCtrl::fitColumnToContent(int column, UINT options)
{
    const int columns = headerColumnCount();
    if (column < 0 || column >= columns) {
        DBGCHK("fitColumnToContent: no such column");
        return -1;
    }
    // The other columns are not left alone: being outside the fitted range, they get kSizeToHeader
    // or their minimum width in applyFit.
    configureFit(options & (kFitMeasureContents | kFitHeaderWidths), column, column + 1, -1, -1);
    if ((options & 4) && column == columns - 1) {
        fit_.flags |= kFitGrowToClient;
        fit_.growColumn = column;
    }
    applyFit();
    return fit_.totalWidth;
}

// Works incrementally: header widths are taken once per configuration, content widths grow as new
// rows come into range, and the columns are set again only if something changed. That keeps
// repeated calls during scrolling cheap.
void CZelListCtrl::applyFit()
{
    const int columns = headerColumnCount();
    if (!fitConfigured_ || columns <= 0)
        return;
    if (fit_.lastColumnMode == 1) {
        if (fit_.firstColumn < 0 || fit_.endColumn > columns || fit_.firstColumn >= fit_.endColumn) {
            fit_.firstColumn = columns - 1;
            fit_.endColumn = columns;
        }
        if (fit_.firstColumn != columns - 1 || fit_.endColumn != columns)
            DBGCHK("column fit: the last-column range is not the last column");
    }
    const size_t fitted = static_cast<size_t>(std::max(0, fit_.endColumn - fit_.firstColumn));
    bool changed = false;
    if (fit_.headerWidths.empty()) {
        fit_.headerWidths.assign(fitted, 0);
        for (size_t i = 0; i < fitted; ++i) {
            // The -1 used without a bound header never wins below, as content widths are at least
            // 0.
            if (fit_.flags & kFitHeaderWidths)
                fit_.headerWidths[i] = headerBound_ ? header_.getRequiredWidth(fit_.firstColumn + static_cast<int>(i)) : -1;
        }
        changed = true;
    }
    // Sized even when contents are not measured, since the loop below treats a column as fitted
    // only if both lists have an entry for it.
    if (fit_.contentWidths.empty())
        fit_.contentWidths.assign(fitted, 0);
    if ((fit_.flags & kFitMeasureContents) && measureContents())
        changed = true;
    RECT client {};
    GetClientRect(&client);
    const int clientWidth = client.right - client.left;
    if (clientWidth != fit_.lastClientWidth) {
        fit_.lastClientWidth = clientWidth;
        changed = true;
    }
    if (!changed)
        return;
    // Held until the function returns, so the changes made by stretchToClient are covered too.
    ListRedrawLock lock(*this);
    int total = 0;
    for (int j = 0; j < columns; ++j) {
        const int index = j - fit_.firstColumn;
        int width = kSizeToHeader;
        if (index >= 0 && j < fit_.endColumn && static_cast<size_t>(index) < fit_.headerWidths.size() &&
            static_cast<size_t>(index) < fit_.contentWidths.size()) {
            // Header 80 and content 120 give 120, or 150 with the default columnSpacing_ of 30;
            // the last column goes without spacing.
            width = std::max(fit_.headerWidths[static_cast<size_t>(index)], fit_.contentWidths[static_cast<size_t>(index)]);
            if (j != columns - 1)
                width += columnSpacing_;
        }
        width = std::max(width, minimumWidth(j));
        SetColumnWidth(j, width);
        // The width is read back because kSizeToHeader is a request, not a number of pixels.
        total += GetColumnWidth(j);
    }
    fit_.totalWidth = total;
    if (fit_.flags & (kFitGrowToClient | kFitShrinkToClient))
        stretchToClient(columns, clientWidth);
}

void CZelListCtrl::stretchToClient(int columns, int clientWidth)
{
    const int total = fit_.totalWidth;
    const int d = clientWidth - total;
    if (d == 0 || (d < 0 && !(fit_.flags & kFitShrinkToClient)) || (d > 0 && !(fit_.flags & kFitGrowToClient)))
        return;
    fit_.totalWidth = clientWidth;
    const bool spread = d < 0 ? (fit_.flags & kFitSpreadShrinking) != 0 : (fit_.flags & kFitSpreadGrowth) != 0;
    // Spreading needs widths to weigh; with none, the grow or shrink column takes all of it.
    if (!spread || total <= 0) {
        int column = d < 0 ? fit_.shrinkColumn : fit_.growColumn;
        if (column < 0 || column >= columns)
            column = columns - 1;
        SetColumnWidth(column, std::max(0, GetColumnWidth(column) + d));
        return;
    }
    std::vector<int> widths(static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j)
        widths[static_cast<size_t>(j)] = GetColumnWidth(j);
    int given = 0;
    for (int j = columns - 2; j >= 0; --j) {
        // Whole percent first, then that share of the client: three columns of 100 in a client of
        // 500 get 33 percent, so two become 165 wide and the last takes the remaining 170,
        // rounding loss included.
        const int width = widths[static_cast<size_t>(j)] * 100 / total * clientWidth / 100;
        SetColumnWidth(j, width);
        given += width;
    }
    if (clientWidth - given > 0)
        SetColumnWidth(columns - 1, clientWidth - given);
}

// Raises contentWidths from the rows that rowsToMeasure picks and records them as measured. True
// means rows were read, even if no width grew.
bool CZelListCtrl::measureContents()
{
    const int count = GetItemCount();
    const RowRange range =
            rowsToMeasure(count, GetTopIndex(), GetCountPerPage(), fit_.measuredFirstRow, fit_.measuredLastRow);
    if (range.first >= range.end)
        return false;
    const int first = fit_.firstColumn;
    const size_t fitted = std::min(fit_.contentWidths.size(), static_cast<size_t>(std::max(0, fit_.endColumn - first)));
    HIMAGELIST small = GetImageList(LVSIL_SMALL);
    HIMAGELIST images = small ? small : (first == 0 ? GetImageList(LVSIL_STATE) : nullptr);
    const int imageWidth = images ? iconWidth(images) : GetSystemMetrics(SM_CXSMICON);
    const int margin = headerBound_ ? header_.imageGap() : 3 * GetSystemMetrics(SM_CXEDGE);
    const bool anyImages = GetImageList(LVSIL_SMALL) || GetImageList(LVSIL_STATE) || GetImageList(LVSIL_NORMAL);
    std::vector<int> widest(fitted, 0);
    std::vector<bool> withText(fitted, false);
    WCHAR text[kCellTextLimit + 1];
    for (int row = range.first; row < range.end; ++row) {
        for (size_t i = 0; i < fitted; ++i) {
            const int column = first + static_cast<int>(i);
            const bool askImage = anyImages && (column == 0 || (GetStyle() & kSubItemImageStyle));
            LVITEMW item {};
            item.mask = LVIF_TEXT | (askImage ? LVIF_IMAGE : 0u) | (column == 0 ? kItemIndent : 0u);
            item.iItem = row;
            item.iSubItem = column;
            item.iImage = -1;
            // Cleared for each cell, so that the previous cell's text is not measured again if the
            // list writes nothing.
            text[0] = 0;
            item.pszText = text;
            item.cchTextMax = kCellTextLimit + 1;
            if (!GetItem(&item))
                continue;
            int width = text[0] ? GetStringWidth(text) : 0;
            if (width > 0)
                withText[i] = true;
            // Text of 50 with margin 6 and an image of 16 gives 72, an image alone 16. Column 0
            // counts the image width even for an item without an image.
            if (askImage && (column == 0 || item.iImage >= 0))
                width = (width > 0 ? width + margin : 0) + imageWidth;
            // iIndent counts image widths, not pixels.
            if (column == 0 && item.iIndent > 0)
                width += item.iIndent * imageWidth;
            widest[i] = std::max(widest[i], width);
        }
    }
    for (size_t i = 0; i < fitted; ++i) {
        // The margins go with the new maximum only: a width measured before has them already.
        const int measured = widest[i] + (withText[i] ? 4 * margin : 0);
        // Within one configuration a width never shrinks, so a wide row keeps its column wide
        // after it has scrolled away.
        fit_.contentWidths[i] = std::max(fit_.contentWidths[i], measured);
    }
    // measuredLastRow is one past the last row, so adjoining ranges touch: 350 to 670 and 670 to
    // 830 join as 350 to 830. A range apart from the old one replaces it, since one pair cannot
    // describe a gap.
    const bool touches = fit_.measuredFirstRow >= 0 && range.first <= fit_.measuredLastRow &&
                         range.end >= fit_.measuredFirstRow;
    if (touches) {
        fit_.measuredFirstRow = std::min(fit_.measuredFirstRow, range.first);
        fit_.measuredLastRow = std::max(fit_.measuredLastRow, range.end);
    } else {
        fit_.measuredFirstRow = range.first;
        fit_.measuredLastRow = range.end;
    }
    return true;
}
