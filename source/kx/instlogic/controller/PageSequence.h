// The order of the wizard's pages for one run: the page list of the wizard mode with the project's
// custom pages placed in it, and the page now shown. The position always lies within the list
// (0 for an empty list) and stays on its page when a page before it is removed.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/PageSequenceHost.h"
#include "source/kx/instlogic/controller/WizardPages.h"

class CustomPage;

class PageSequence {
public:
    // The host (normally the controller) is not owned and outlives the sequence.
    explicit PageSequence(PageSequenceHost& host);
    virtual ~PageSequence();
    PageSequence(const PageSequence&) = delete;
    PageSequence& operator=(const PageSequence&) = delete;

    // PAGE_NONE while the list is empty.
    int getCurrentPageId() const;
    // The page after the current one; the last page when the current one is the last.
    int getNextPageId() const;
    int getWizardMode() const { return wizardMode_; }
    // The step counter of the wizard's title: empty on the tethering and prerequisites pages and
    // in mode 8, "position/pages-1" in mode 2, else the position.
    CString getStepText() const;
    // The project's description of a custom page id in the list; empty otherwise.
    std::shared_ptr<CustomPage> getCustomPage(int id) const;

    const std::vector<int>& getPages() const { return pages_; }
    size_t getPosition() const { return position_; }

    // Each moves the position and switches to its page; at the end of the list, or for an id that
    // is not in it, nothing happens.
    void next();
    void previous();
    void jumpTo(int id);
    // The list becomes exactly this page, which is switched to. The wizard mode stays.
    void resetTo(int id);
    // Adds the page right after the current one (appended to an empty list) unless it is listed.
    void insertPage(int id);
    void removePage(int id);

    // Builds the page list of the mode and places the custom pages; the position follows the page
    // it was on, or goes to the first page when the new list lacks it. Never switches pages.
    void setWizardMode(int mode);

private:
    void buildPageList(int mode);
    void appendInstallSetupPages(bool newInstall);
    void placeCustomPages();
    void append(int id) { pages_.push_back(id); }

    std::vector<int> pages_;
    std::map<int, std::shared_ptr<CustomPage>> customPages_;
    PageSequenceHost& host_;
    size_t position_ = 0;
    int wizardMode_ = WIZARD_MODE_NONE;
};
