#include "source/kx/installer/CustomPageControls.h"

#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "source/kx/core/model/variables/InstallerVariable.h"
#include "source/kx/installer/CCustomPageEdit.h"
#include "source/kx/instlogic/pages/ControlIterator.h"
#include "source/kx/instlogic/pages/CustomPageLayout.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/ZelTextStatic.h"
#include "zellibs/zelutils/log/Log.h"

namespace {


constexpr DWORD kEditStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButtonStyle = WS_CHILD | WS_TABSTOP | BS_CENTER | BS_VCENTER;

// The window object and platform class of a record's kind; null for a kind without window.
struct WindowKind {
    std::unique_ptr<CWnd> window;
    const WCHAR* className = nullptr;
    DWORD style = 0;
    DWORD exStyle = WS_EX_NOPARENTNOTIFY;
    CString text;
};

// The rectangle kept within the page's client area: a control the layout placed partly or wholly
// off the page keeps only what the page shows (down to nothing at the page's edge), so a project's
// margins never make windows larger than the page.
RECT clipToPage(RECT rect, const RECT& page)
{
    const auto clamp = [](LONG value, LONG low, LONG high) { return std::min(std::max(value, low), high); };
    rect.left = clamp(rect.left, page.left, page.right);
    rect.right = clamp(rect.right, rect.left, page.right);
    rect.top = clamp(rect.top, page.top, page.bottom);
    rect.bottom = clamp(rect.bottom, rect.top, page.bottom);
    return rect;
}

}  // namespace

CustomPageControls::CustomPageControls() = default;

CustomPageControls::~CustomPageControls()
{
    destroyControls();
}

void CustomPageControls::destroyControls()
{
    // A window that went with its page is not destroyed again.
    for (const auto& control : controls_) {
        if (control->m_hWnd && CWnd::FromHandlePermanent(control->m_hWnd) == control.get())
            control->DestroyWindow();
    }
    controls_.clear();
    // The ids name this run's controls only: a page laid out again may hold other controls.
    namesById_.clear();
    idsByName_.clear();
}

int CustomPageControls::createControls(const CustomPageLayout& layout, PlatformId targetPlatform)
{
    destroyControls();
    if (!parent_ || !parent_->m_hWnd)
        return 0;
    // The page's client area on the screen, where the records lie: clipping there first keeps
    // the conversion to page coordinates within range for any record.
    RECT page {};
    parent_->GetClientRect(&page);
    parent_->ClientToScreen(&page);
    ControlIterator it(layout);
    CString name;
    std::shared_ptr<ControlRecord> record;
    while (it.next(name, record)) {
        WindowKind made;
        switch (record->kind) {
        case 0:
            return 0;
        case ControlRecord::kStatic:
            made = {std::make_unique<CZelTextStatic>(), u"STATIC", WS_CHILD, WS_EX_NOPARENTNOTIFY, record->text};
            break;
        case ControlRecord::kEdit: {
            const auto variable = layout.getBoundVariable(name);
            if (!variable || !variable->isPersistent())
                continue;
            made = {std::make_unique<CCustomPageEdit>(), u"EDIT", kEditStyle,
                    WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, variable->getValueForPlatform(targetPlatform, false)};
            break;
        }
        case ControlRecord::kBrowseButton:
            made = {std::make_unique<CZelButton>(), u"BUTTON", kButtonStyle, WS_EX_NOPARENTNOTIFY, record->text};
            break;
        default:
            continue;
        }
        if (controls_.size() >= kMaxCustomControls) {
            LogPrintf(u"Custom page: more than %u controls, %s and those after it are left out",
                      static_cast<unsigned>(kMaxCustomControls), name.GetString());
            return 0;
        }
        const int id = kFirstCustomControlId + static_cast<int>(controls_.size());
        RECT rect = clipToPage({record->left, record->top, record->right, record->bottom}, page);
        parent_->ScreenToClient(&rect);
        if (!made.window->CreateEx(made.exStyle, made.className, made.text, made.style, rect, parent_,
                                   static_cast<UINT>(id))) {
            LogPrintf(u"Custom page: control %s cannot be made (error %u)", name.GetString(), GetLastError());
            continue;
        }
        controls_.push_back(std::move(made.window));
        namesById_[id] = name;
        idsByName_[name] = id;
    }
    // The controls made here take the dialog font; the page's own (its bold heading) keep theirs.
    const HFONT font = getNormalDialogFont();
    for (const auto& control : controls_) {
        control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        control->ShowWindow(SW_SHOW);
    }
    return 1;
}

bool CustomPageControls::isOwnControl(int controlId) const
{
    return controlId >= kFirstCustomControlId;
}

CString CustomPageControls::findControlName(int controlId) const
{
    auto found = namesById_.find(controlId);
    return found == namesById_.end() ? CString() : found->second;
}

CWnd* CustomPageControls::findControlWindow(const CString& name) const
{
    if (name.IsEmpty() || !parent_ || !parent_->m_hWnd)
        return nullptr;
    auto found = idsByName_.find(name);
    if (found == idsByName_.end())
        return nullptr;
    return parent_->GetDlgItem(found->second);
}
