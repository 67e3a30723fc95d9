// An object that handles messages through its class's message map.
#pragma once

#include "platform/ui/mfc/CObject.h"
#include "platform/ui/mfc/MessageMap.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Looks for the command or notification (`message` WM_COMMAND or WM_NOTIFY, or a reflected
    // one) with its code and control id in the message maps; TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // Looks up any message in the maps, from the object's class to its bases.
    BOOL dispatchToMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
};
