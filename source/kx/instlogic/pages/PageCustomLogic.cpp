/*
 * Ties a page described by the project to its scripts and its control layout. The three script
 * entry points share runScript, which logs a refusal and returns false. layoutControls works on
 * the same layout object that the name lookups search, and setVariableFromControl uses such a
 * lookup to find where an edited value belongs.
 */
#include "source/kx/instlogic/pages/PageCustomLogic.h"

#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/variables/InstallerVariable.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/CustomPageControlCreator.h"
#include "zellibs/zelutils/log/Log.h"

// The layout gets the member, not the parameter, which is already moved from; this relies on
// description_ being declared before layout_.
PageCustomLogic::PageCustomLogic(InstallerController& controller, std::shared_ptr<CustomPage> description)
    : PageLogic(controller),
      description_(std::move(description)),
      layout_(std::make_unique<CustomPageLayout>(controller, description_))
{
}

PageCustomLogic::~PageCustomLogic() = default;

CString PageCustomLogic::getTitle() const
{
    return description_ ? description_->getTitle() : CString();
}

// Callers test description_ first, because the log line dereferences it.
bool PageCustomLogic::runScript(const CString& script)
{
    if (script.IsEmpty())
        return true;
    CString message;
    if (runPageScript(script, message))
        return true;
    LogPrintf(u"Custom page %s: its script keeps the page (%s)", description_->getName().GetString(),
              message.GetString());
    return false;
}

bool PageCustomLogic::runActivationScript()
{
    return !description_ || runScript(description_->getOnActivationScript());
}

bool PageCustomLogic::runNextScript()
{
    return !description_ || runScript(description_->getOnNextScript());
}

bool PageCustomLogic::runBackScript()
{
    return !description_ || runScript(description_->getOnBackScript());
}

int PageCustomLogic::layoutControls(CustomPageControlCreator* creator, const RECT& area, int unitX, int unitY)
{
    // The area and unit sizes have to be set before layoutRoot computes with them.
    layout_->setArea(area, unitX, unitY);
    if (!layout_->layoutRoot() || !creator)
        return 0;
    return creator->createControls(*layout_, getController().getTargetPlatform());
}

bool PageCustomLogic::getControlLink(const CString& name, CString& link) const
{
    const auto record = layout_->findControl(name);
    if (!record)
        return false;
    link = record->link;
    return true;
}

std::shared_ptr<InstallerVariable> PageCustomLogic::getBoundVariable(const CString& name) const
{
    return layout_->getBoundVariable(name);
}

void PageCustomLogic::setVariableFromControl(const CString& name, const CString& value)
{
    const auto variable = getBoundVariable(name);
    if (!variable || !variable->isPersistent())
        return;
    // Values set earlier are cleared first, so that the one for PLATFORM_ALL is the only one left.
    variable->clearValues();
    variable->setValue(PLATFORM_ALL, false, value);
}
