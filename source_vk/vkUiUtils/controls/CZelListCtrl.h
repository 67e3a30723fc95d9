// The toolkit's list view: rows in theme colours, a tap-and-hold menu for selecting (Select All,
// Select All Below, Select Multiple, Cancel Selection) with a multi-select mode in which taps add
// items to the selection, optional single-choice check boxes, and report columns kept fitted to
// their header texts and contents after scrolling and resizing. A derived list puts its own
// commands into the tap-and-hold menu. User-interface thread only.
#pragma once

#include <vector>

#include "platform/ui/mfc/CImageList.h"
#include "platform/ui/mfc/CListCtrl.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source_vk/vkUiUtils/controls/ColumnFitOptions.h"
#include "source_vk/vkUiUtils/controls/CZelHeaderCtrl.h"

class CZelMenu;

// Posted by the list to itself after scrolling (wParam 1) and resizing (wParam 0): refit the
// columns. Answers 1 while the fit is active.
constexpr UINT kListRefitMessage = 0xA3EC;
// The timer that fits the columns once, shortly after the list was subclassed.
constexpr UINT_PTR kListFitTimer = 180907;

// The selection commands of the tap-and-hold menu.
constexpr UINT kListSelectAll = 10;
constexpr UINT kListSelectAllBelow = 11;
constexpr UINT kListSelectMultiple = 12;
constexpr UINT kListCancelSelection = 13;

class CZelListCtrl : public CListCtrl {
public:
    // checkBoxes: single-choice check boxes (one item checked at most, and never none once one was).
    explicit CZelListCtrl(bool checkBoxes = false);
    ~CZelListCtrl() override;

    // Leaves multi-select mode and deselects every selected item.
    void cancelSelection();
    bool isMultiSelectMode() const { return multiSelect_; }

    // Fits columns 0 to the last with the flags (kFit...) and answers the total width; -1 when
    // the list has no columns. growColumn and shrinkColumn -1: the last column.
    int fitColumns(UINT flags, int growColumn, int shrinkColumn);
    // Fits the one column (options & 3 as the flags; with 4 a last column also grows to the
    // client width) and answers the total width; -1 for a column the list does not have.
    int fitColumnToContent(int column, UINT options);
    // The fit is configured, the list shows a report with columns, and the user has not resized
    // a column by hand.
    bool isFitActive() const;
    const ColumnFitOptions& fitOptions() const { return fit_; }
    CZelHeaderCtrl& header() { return header_; }
    const CZelHeaderCtrl& header() const { return header_; }

    // Builds the check-box images (nothing when they exist). Without blank they become the state
    // images (1 unchecked, 2 checked); with blank a blank image, then checked, then unchecked
    // become the small images.
    virtual void buildStateImages(bool blank);
    // Gives the menu a popup when it has none; a derived list adds its own items.
    virtual void prepareContextMenu(CZelMenu& menu);
    // A chosen menu command other than the selection commands.
    virtual void onContextCommand(UINT command);

    BOOL PreTranslateMessage(MSG* message) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL OnItemChanging(NMHDR* header, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnWindowPosChanged(WINDOWPOS* position);
    void OnTimer(UINT_PTR id);
    LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefit(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    friend class ListRedrawLock;

    bool buildStateImages(bool blank, bool fromResources);
    int itemHeight();
    LRESULT insertColumn(WPARAM wParam, LPARAM lParam);
    LRESULT deleteColumn(WPARAM wParam, LPARAM lParam);
    bool bindHeader();
    void columnsChanged();
    void applyMinimumWidth(int column, bool withSpacing);
    int minimumWidth(int column) const;
    void checkMinimumWidths();
    void showContextMenu(CPoint point);
    void appendSelectionItems(CZelMenu& menu);
    void runMenuCommand(int command);
    void selectFrom(int first);
    void handToList(UINT message, UINT keys, CPoint point);

    // Column fitting.
    void configureFit(UINT flags, int first, int end, int growColumn, int shrinkColumn);
    void applyFit();
    bool measureContents();
    void stretchToClient(int columns, int clientWidth);
    int headerColumnCount() const;

    bool redrawLocked_ = false;
    bool redrawOff_ = false;
    CZelHeaderCtrl header_;
    bool headerBound_ = false;
    CImageList stateImages_;
    bool multiSelect_ = false;
    bool checkBoxes_;
    bool changingChecks_ = false;
    UINT_PTR fitTimer_ = 0;
    int columnSpacing_ = 30;
    std::vector<int> minimumWidths_;
    bool fitConfigured_ = true;
    ColumnFitOptions fit_;
};
