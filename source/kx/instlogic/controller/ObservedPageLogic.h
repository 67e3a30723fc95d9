// A page logic that reports to its page dialog through an observer interface the dialog
// implements. The observer is not owned: the dialog clears it, or the logic goes, before the
// dialog does.
#pragma once

#include "source/kx/instlogic/controller/PageLogic.h"

// The notification interface of a page dialog; each page logic's observer derives from it.
class PageObserver {
public:
    virtual ~PageObserver();
};

class ObservedPageLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    virtual void setObserver(PageObserver* observer) { observer_ = observer; }
    PageObserver* getObserver() const { return observer_; }

private:
    PageObserver* observer_ = nullptr;
};
