/*
 * Finds the handler for a message by walking message maps from the object's most derived class
 * towards this root map. OnCmdMsg passes its arguments straight to dispatchToMap, which tests
 * entries with matches and calls the handlers.
 */
#include "platform/ui/mfc/CCmdTarget.h"

const CRuntimeClass CObject::classRuntime = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return dispatchToMap(message, code, id, wParam, lParam, result);
}

namespace {

bool matches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT code, UINT id)
{
    if (e.nMessage != message)
        return false;
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
        // The id range is inclusive: an entry for 100 to 105 takes 103 and 105, but not 106.
        return e.nCode == code && id >= e.nID && id <= e.nLastID;
    case WM_REFLECT_BASE + WM_COMMAND:
    case WM_REFLECT_BASE + WM_NOTIFY:
        return e.nCode == code;
    default:
        return true;
    }
}

}  // namespace

BOOL CCmdTarget::dispatchToMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The virtual GetMessageMap starts at the derived class, so its entries come before those of
    // its bases.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e) {
            if (e->nMessage == kAfxAnyMessage || matches(*e, message, code, id)) {
                // A handler that returns FALSE declines the message, and the search goes on.
                if (e->pfn(this, message, wParam, lParam, result))
                    return TRUE;
            }
        }
    }
    return FALSE;
}
