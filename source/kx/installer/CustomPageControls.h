// The control container of the custom pages: turns the page logic's control records into child
// windows of the page, ids from 9000 in creation order, and answers which control an id or a name
// belongs to. It alone owns the windows it made. User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CWnd.h"
#include "source/kx/instlogic/pages/CustomPageControlCreator.h"

// The id of a page's first custom control.
constexpr int kFirstCustomControlId = 9000;
// The most controls a page gets: far more than a screen shows, and their ids stay within the 16
// bits a command carries.
constexpr size_t kMaxCustomControls = 4096;

class CustomPageControls : public CustomPageControlCreator {
public:
    CustomPageControls();
    ~CustomPageControls() override;
    CustomPageControls(const CustomPageControls&) = delete;
    CustomPageControls& operator=(const CustomPageControls&) = delete;

    // The page window that receives the controls (not owned); set before the page is laid out.
    void setParent(CWnd* parent) { parent_ = parent; }
    CWnd* getParent() const { return parent_; }

    // Destroys the windows of the last run, then makes one window per record; 1 when every record
    // became a window (or was left out), 0 without a parent, at a record of kind 0 or past the
    // most controls a page gets (the windows made stay hidden).
    int createControls(const CustomPageLayout& layout, PlatformId targetPlatform) override;
    bool isOwnControl(int controlId) const override;

    // The control name stored for the id; empty when there is none.
    CString findControlName(int controlId) const;
    // The parent's child window of the named control; null for an empty or unknown name or
    // without a parent.
    CWnd* findControlWindow(const CString& name) const;

    // The windows of the last run, in creation order.
    size_t getControlCount() const { return controls_.size(); }

private:
    void destroyControls();

    CWnd* parent_ = nullptr;
    std::vector<std::unique_ptr<CWnd>> controls_;
    std::map<int, CString> namesById_;
    std::map<CString, int> idsByName_;
};
