// The logic of a custom page that the project describes itself: its title, its scripts for
// entering, Next and Back, and its components laid out into controls bound to installer
// variables. The page dialog has the controls made through a CustomPageControlCreator and hands
// every edited value back here.
#pragma once

#include <memory>

#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/pages/CustomPageLayout.h"

class CustomPage;
class CustomPageControlCreator;

class PageCustomLogic : public PageLogic {
public:
    // The description may be empty: the page then has no title, no scripts and no controls.
    PageCustomLogic(InstallerController& controller, std::shared_ptr<CustomPage> description);
    ~PageCustomLogic() override;

    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }

    CString getTitle() const;
    // Each runs its script of the description; true when there is none. A false answer keeps the
    // user on the page.
    bool runActivationScript();
    bool runNextScript();
    bool runBackScript();

    // Lays the page out in the area (pixels, with the pixels of one layout unit) and has the
    // creator make the controls; the creator's answer, 0 without a layout or a creator.
    int layoutControls(CustomPageControlCreator* creator, const RECT& area, int unitX, int unitY);
    const CustomPageLayout& getLayout() const { return *layout_; }

    // The control's link (an edit's variable, a button's edit); false when no control has the name.
    bool getControlLink(const CString& name, CString& link) const;
    // The installer variable an edit control shows; empty for other controls.
    std::shared_ptr<InstallerVariable> getBoundVariable(const CString& name) const;
    // The value becomes the bound variable's value for every platform, when the variable is
    // persistent; anything else stays unchanged.
    void setVariableFromControl(const CString& name, const CString& value);

private:
    bool runScript(const CString& script);

    std::shared_ptr<CustomPage> description_;
    std::unique_ptr<CustomPageLayout> layout_;
};
