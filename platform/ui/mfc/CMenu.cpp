/*
 * Keeps two maps from menu handles to objects, so a handle can be turned back into its CMenu.
 * Attach enters an object in the permanent map and Detach removes it; FromHandle looks there
 * first, then finds or makes a temporary object owned by the second map. One mutex guards both
 * maps and is not recursive, so code holding it must not call a method that locks it.
 */
#include "platform/ui/mfc/CMenu.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/CWnd.h"

namespace {

struct MenuMaps {
    std::mutex mutex;
    std::unordered_map<HMENU, CMenu*> permanent;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporary;
};

MenuMaps& maps()
{
    static auto* m = new MenuMaps;  // lives until the process ends
    return *m;
}

}  // namespace

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU menu)
{
    std::lock_guard lock(maps().mutex);
    auto it = maps().permanent.find(menu);
    return it == maps().permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    // Called before the lock below, since it takes the same mutex.
    if (CMenu* permanent = FromHandlePermanent(menu))
        return permanent;
    std::lock_guard lock(maps().mutex);
    auto& temporary = maps().temporary;
    if (auto it = temporary.find(menu); it != temporary.end())
        return it->second.get();
    // Entries of vanished menus are dropped only here, when a new object is about to be made, so a
    // temporary pointer should not be kept for long.
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (!IsMenu(it->first)) {
            // With a handle still set, the destructor would reach Detach and lock the mutex
            // already held here.
            it->second->m_hMenu = nullptr;  // gone already: nothing to destroy
            it = temporary.erase(it);
        } else {
            ++it;
        }
    }
    auto object = std::make_unique<CMenu>();
    object->m_hMenu = menu;
    CMenu* result = object.get();
    temporary.emplace(menu, std::move(object));
    return result;
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    std::lock_guard lock(maps().mutex);
    maps().permanent[menu] = this;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = std::exchange(m_hMenu, nullptr);
    std::lock_guard lock(maps().mutex);
    // Only this object's own entry goes: a temporary object has none, and another object may have
    // attached the same handle since.
    auto it = maps().permanent.find(menu);
    if (it != maps().permanent.end() && it->second == this)
        maps().permanent.erase(it);
    return menu;
}

BOOL CMenu::LoadMenu(LPCWSTR name)
{
    return Attach(::LoadMenuW(AfxGetResourceHandle(), name));
}

BOOL CMenu::LoadMenu(UINT id)
{
    return LoadMenu(MAKEINTRESOURCE(id));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the map entry is gone before the system can reuse the handle value.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    const int length = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    // The first call only measures. For a 5-unit text the buffer gets 6, one for the terminating
    // zero, and is then cut back to the 5 copied.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    buffer.resize(static_cast<size_t>(::GetMenuStringW(m_hMenu, item, buffer.data(), length + 1, flags)));
    text = CString(std::move(buffer));
    return text.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
