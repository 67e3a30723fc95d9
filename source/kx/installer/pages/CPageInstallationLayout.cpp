// Where the installation page's groups go: the download group (bar, label, item, size) and the
// installation group (bar, status, detail) as the template places them, moved up where no banner
// shows, one of them in the middle when the other is not needed, and the status and detail lines
// sharing the row above the installation bar.
#include <algorithm>

#include "source/kx/installer/pages/CPageInstallation.h"
#include "source_vk/vkUiUtils/WindowThreads.h"

namespace {

// Pixels between the status line's text and the detail line's.
constexpr int kStatusRowGap = 8;

// The width of the control's text on one line in the control's font; 0 for no text.
int oneLineTextWidth(CWnd& control)
{
    CString text;
    control.GetWindowText(text);
    if (text.IsEmpty())
        return 0;
    return windowTextExtent(control.m_hWnd, nullptr, text.GetString(), text.GetLength(), DT_SINGLELINE, 0).cx;
}

}  // namespace

void CPageInstallation::recordGroups()
{
    auto record = [this](Group& group) {
        CWnd* bar = getControl(group.ids[0], false);
        if (!bar)
            return;
        group.barTop = childRect(*bar).top;
        for (int i = 1; i < 4; ++i) {
            CWnd* label = group.ids[i] ? getControl(group.ids[i], false) : nullptr;
            group.offsets[i - 1] = label ? childRect(*label).top - group.barTop : 0;
        }
    };
    record(download_);
    record(install_);
    liftGroupsWithoutBanners();
    middleTop_ = (download_.barTop + install_.barTop) / 2;
    groupsRecorded_ = true;
}

void CPageInstallation::liftGroupsWithoutBanners()
{
    // Without banners their place would stay an empty band over the groups: the groups move up
    // into it, the download group's first line where the banners' top would be.
    if (!banners_.m_hWnd || banners_.IsWindowVisible())
        return;
    int first = download_.barTop;
    for (int offset : download_.offsets)
        first = std::min(first, download_.barTop + offset);
    const int lift = first - childRect(banners_).top;
    if (lift <= 0)
        return;
    download_.barTop -= lift;
    install_.barTop -= lift;
}

void CPageInstallation::placeGroup(const Group& group, int barTop, bool shown)
{
    for (int i = 0; i < 4; ++i) {
        CWnd* control = group.ids[i] ? getControl(group.ids[i], false) : nullptr;
        if (!control)
            continue;
        if (shown) {
            const RECT rect = childRect(*control);
            const int top = barTop + (i == 0 ? 0 : group.offsets[i - 1]);
            control->MoveWindow(rect.left, top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        // The detail and size lines keep the visibility their own steps give them.
        const bool own = group.ids[i] == kInstallDetailId || group.ids[i] == kDownloadSizeId;
        if (!shown || !own)
            control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

void CPageInstallation::applyLayout(Layout layout)
{
    if (!groupsRecorded_)
        return;
    layout_ = layout;
    // Both groups show from the first download on: before it, the download group would be a bar
    // without a line over the installation.
    if (layout == Layout::Both && !downloadBegun_)
        layout = Layout::InstallOnly;
    switch (layout) {
    case Layout::InstallOnly:
        placeGroup(download_, download_.barTop, false);
        placeGroup(install_, middleTop_, true);
        break;
    case Layout::DownloadOnly:
        placeGroup(install_, install_.barTop, false);
        placeGroup(download_, middleTop_, true);
        break;
    case Layout::Both:
        placeGroup(download_, download_.barTop, true);
        placeGroup(install_, install_.barTop, true);
        break;
    case Layout::Backup:
        if (banners_.m_hWnd)
            banners_.ShowWindow(SW_HIDE);
        placeGroup(download_, download_.barTop, false);
        placeGroup(install_, download_.barTop, true);
        break;
    }
}

// The status line and the detail line share the row above the installation bar. The status takes
// the width its text needs and the detail, right-aligned, the rest, so that a long status ("Checking
// packages availability...") stays on the one line the row shows instead of wrapping out of sight.
// When the two do not fit side by side, the status takes the whole row and the detail a row of its
// own under the bar, as far from it as the status row is above it.
void CPageInstallation::shareStatusRow()
{
    if (!status_.m_hWnd || !detail_.m_hWnd || !installBar_.m_hWnd)
        return;
    const RECT bar = childRect(installBar_);
    const RECT status = childRect(status_);
    const RECT detail = childRect(detail_);
    const int room = bar.right - bar.left;
    const int statusWidth = oneLineTextWidth(status_);
    const int detailWidth = (detail_.GetStyle() & WS_VISIBLE) ? oneLineTextWidth(detail_) : 0;
    const int detailHeight = detail.bottom - detail.top;
    if (detailWidth > 0 && statusWidth + kStatusRowGap + detailWidth > room) {
        status_.MoveWindow(bar.left, status.top, room, status.bottom - status.top, TRUE);
        const int below = bar.bottom + std::max(0, bar.top - static_cast<int>(status.bottom));
        detail_.MoveWindow(bar.left, below, room, detailHeight, TRUE);
        return;
    }
    const int gap = detailWidth > 0 ? kStatusRowGap : 0;
    const int shared = std::min(room, std::max(statusWidth, room - detailWidth - gap));
    status_.MoveWindow(bar.left, status.top, shared, status.bottom - status.top, TRUE);
    detail_.MoveWindow(bar.left + shared, status.top, room - shared, detailHeight, TRUE);
}
