// The themed column header of the toolkit's list: painted in theme colours, it tells the list's
// column fitting how wide each column's header must be, fits a column to its contents on a
// double-click of its divider, and remembers when the user resized a column by hand (the list
// then stops fitting its columns). User-interface thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/mfc/CHeaderCtrl.h"
#include "platform/ui/mfc/MessageMap.h"

class CZelListCtrl;

class CZelHeaderCtrl : public CHeaderCtrl {
public:
    // The list measures the header texts; its fitting is what a divider double-click runs.
    explicit CZelHeaderCtrl(CZelListCtrl* list);

    // Adds or removes the header's button style.
    void setButtonStyle(bool on);
    // The column's image index when its format shows an image, else -1 (also -1, reported, when
    // the column cannot be read).
    int getColumnImage(int column) const;
    // The column's text (up to 260 characters) when its format has one, else empty (reported
    // when the column cannot be read).
    CString getColumnText(int column) const;
    // The width the column needs for its text, its image and the margins around them.
    int getRequiredWidth(int column) const;
    // The user began resizing a column through the header.
    bool isUserResized() const { return userResized_; }
    // Room between an image and its text; also the cell margin of the list's fitting.
    int imageGap() const;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL OnEraseBkgnd(CDC* dc);

    DECLARE_MESSAGE_MAP()

private:
    CZelListCtrl* list_;
    bool userResized_ = false;
    mutable int imageGap_;  // 0 until the screen could tell
};
