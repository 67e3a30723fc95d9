// The device's built-in window classes.
#include "platform/ui/controls/ComboBoxState.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

// Adds the built-in control and dialog classes to the state's class list, so that windows can be
// created by these names. Each table row becomes one shared WindowClass with the next free atom.
void registerBuiltInClasses(UiState& state)
{
    struct BuiltIn {
        const char16_t* name;
        WNDPROC proc;
        int windowExtra;
        int background;  // a system colour, or -1
        // Rows that leave the style out get 0.
        UINT style = 0;
    };
    // CS_DBLCLKS is what makes a window receive double-click messages; without it the second press
    // arrives as a plain one.
    const BuiltIn classes[] = {
            {u"Button", buttonProc, 0, -1},
            {u"Edit", editProc, 0, COLOR_WINDOW},
            {u"Static", staticProc, 0, -1},
            {u"ComboBox", comboBoxProc, 0, COLOR_WINDOW},
            {u"ComboLBox", comboListProc, 0, COLOR_WINDOW, CS_DBLCLKS},
            {u"ListBox", listBoxProc, 0, COLOR_WINDOW, CS_DBLCLKS},
            {u"SysListView32", listViewProc, 0, COLOR_WINDOW, CS_DBLCLKS},
            {u"SysHeader32", headerProc, 0, COLOR_BTNFACE, CS_DBLCLKS},
            {u"SysTreeView32", treeViewProc, 0, COLOR_WINDOW, CS_DBLCLKS},
            {u"msctls_progress32", progressProc, 0, COLOR_BTNFACE},
            {u"ScrollBar", scrollBarProc, 0, COLOR_SCROLLBAR},
            {u"Dialog", DefDlgProcW, DLGWINDOWEXTRA, -1},
    };
    for (const BuiltIn& b : classes) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = b.name;
        cls->atom = state.nextAtom++;
        cls->proc = b.proc;
        cls->windowExtra = b.windowExtra;
        cls->style = b.style;
        cls->builtIn = true;
        // A system colour is stored as its index plus one, the usual form for a class brush.
        // COLOR_SCROLLBAR is 0 and would otherwise look like no brush.
        cls->background =
                b.background >= 0 ? reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(b.background + 1)) : nullptr;
        state.classes.push_back(cls);
    }
}

}  // namespace platform::ui
