// The toolkit's combo box: a themed drop button in place of the platform's arrow, themed colours
// and frames on the field and its list, taller list items for fingers, a list as wide as its
// widest item and kept on the screen, fixed meanings for Enter, Escape and the arrow keys, and the
// 3D view and wait cursor paused while the list is open. A combo with an edit field gets an edit
// part that carries a type-ahead dictionary. User-interface thread only.
#pragma once

#include <memory>

#include "platform/ui/mfc/CComboBox.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/MessageMap.h"

class CZelButton;
class CZelComboEdit;

// Whether the list of any themed combo box is open now.
bool isComboListOpen();

class CZelComboBox : public CComboBox {
public:
    CZelComboBox();
    ~CZelComboBox() override;

    // Enter and the arrow keys, and Escape while a list is open, go straight to the combo box
    // before the dialog can take them.
    BOOL PreTranslateMessage(MSG* message) override;

    CZelButton* dropButton() const { return dropButton_.get(); }
    // Null for a combo without an edit field.
    CZelComboEdit* editPart() const { return edit_.get(); }

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnEnable(BOOL enable);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnPaint();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnDestroy();
    BOOL OnDropDown();
    BOOL OnCloseUp();

    DECLARE_MESSAGE_MAP()

private:
    RECT dropButtonRect() const;
    void placeEdit();
    void subclassList();
    void fitDroppedWidth();
    void closeAndRestore();
    void listClosed();

    std::unique_ptr<CZelButton> dropButton_;
    std::unique_ptr<CZelComboEdit> edit_;
    CBrush background_;
    int savedSelection_ = -1;
    bool autoWidth_ = true;
    bool listOpen_ = false;
    bool closedByDropButton_ = false;
};
