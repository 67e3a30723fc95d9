/*
 * Runs a modal chooser for a file or folder on the device: it turns the caller's filters, folders
 * and name into members, sets up the controls and moves between folders until a choice is accepted
 * or cancelled. setUp fills the members from the constructor, before a window exists, and
 * OnInitDialog then attaches the controls and shows that state. User navigation changes
 * currentFolder_ and ends in refresh, which rescans, refills the list and updates the path label.
 * The name travels between fileName_ and its box through UpdateData, and OnOK checks it before the
 * dialog closes. getPath joins folder and name into the result.
 */
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"

#include <algorithm>

#include "platform/os/files/FileApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/DataExchange.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "source_vk/vkUiUtils/ResourceModuleScope.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "source_vk/vkUiUtils/openfile/FileDialogPaths.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/TextMeasurer.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/MessageReporter.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

constexpr WCHAR kOfdDefaultFilter[] = u"Text Files (*.txt)|";
constexpr WCHAR kOfdAllFilesPattern[] = u"*.*";

// The documents folder, the fallback of the default folder. The program's folder may lie outside
// the device (a program started from the host sees it as "\Host", a name the device lists
// nothing under): then the device itself, as the dialog shows it for an empty folder.
CString dialogDocumentsFolder()
{
    const CString folder = AppFolders::instance().getFilesFolder();
    return isDirectory(folder) ? folder : CString(u"\\");
}

// A caller's folder as the dialog keeps it: ending in "\", and when it does not name a folder,
// the folder holding what it names.
CString normaliseCallerFolder(const CString& folder)
{
    // A path that is a folder passes unchanged apart from its separators. For "\Docs\a.txt" the
    // slash is added first, the folder test fails, the slash comes off again and the part up to
    // the last separator remains: "\Docs\". The root skips the test because it has no parent to
    // fall back to.
    CString normalised = addTrailingSlash(folder);
    if (normalised != u"\\" && normalised != u"/" && !isDirectory(normalised))
        normalised = getFolderPathWithSlash(removeTrailingSlash(normalised));
    return toBackslashes(normalised);
}

bool isDeviceRootFolder(const CString& folder)
{
    // Both spellings turn up in currentFolder_: setUp falls back to "\", while upOneLevel sets
    // "/".
    return folder == u"\\" || folder == u"/";
}

// Measures text in a label's font against the label's width.
class PathLabelMeasurer : public TextMeasurer {
public:
    // The handle is only borrowed, so a measurer must not outlive the label; showCurrentFolder
    // makes a new one for each call.
    explicit PathLabelMeasurer(HWND label) : label_(label) { }
    int windowWidth() override
    {
        RECT client {};
        ::GetClientRect(label_, &client);
        return client.right - client.left;
    }
    int textWidth(const CString& text) override
    {
        // Without a device context the width is 0, so the text counts as fitting.
        HDC dc = ::GetDC(label_);
        if (!dc)
            return 0;
        // A DC from GetDC starts with the system font, so the label's own font has to be selected
        // or the widths would not match what is drawn. WM_GETFONT answers null for a control that
        // was given no font; the dialog font stands in then. The previous font goes back before
        // the DC is released.
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(label_, WM_GETFONT, 0, 0));
        HGDIOBJ previous = ::SelectObject(dc, font ? font : getDialogFont());
        SIZE size {};
        ::GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
        ::SelectObject(dc, previous);
        ::ReleaseDC(label_, dc);
        return size.cx;
    }

private:
    HWND label_;
};

}  // namespace

DialogTemplateIds openFileTemplates()
{
    return makeDialogTemplateIds(13642, 29001, 13641, 13643);
}

BEGIN_MESSAGE_MAP(OpenFileDlgBase, CDlgBase)
ON_BN_CLICKED(kOfdUpButtonId, onUpButton)
ON_BN_CLICKED(kOfdNewFolderButtonId, onNewFolder)
ON_BN_CLICKED(kOfdViewButtonId, onViewButton)
ON_COMMAND(kOfdMenuDefaultFolder, onDefaultFolder)
ON_COMMAND(kOfdMenuRecentFolder, onRecentFolder)
ON_COMMAND(kOfdMenuDocuments, onDocumentsFolder)
ON_COMMAND(kOfdMenuDevice, onDeviceFolder)
ON_COMMAND(kFileListOpen, onOpenCommand)
ON_COMMAND(kFileListDelete, onDeleteCommand)
ON_COMMAND(kFileListRename, onRenameCommand)
ON_CONTROL(CBN_SELCHANGE, kOfdFilterComboId, onFilterSelected)
ON_NOTIFY(NM_DBLCLK, kOfdFileListId, onListDoubleClick)
ON_NOTIFY(LVN_ITEMCHANGED, kOfdFileListId, onListItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, kOfdFileListId, onListColumnClick)
ON_NOTIFY(LVN_BEGINLABELEDITW, kOfdFileListId, onListBeginLabelEdit)
ON_NOTIFY(LVN_ENDLABELEDITW, kOfdFileListId, onListEndLabelEdit)
END_MESSAGE_MAP()

OpenFileDlgBase::OpenFileDlgBase(bool open, CWnd*, LPCWSTR title, LPCWSTR filter, int filterIndex,
                                 LPCWSTR startFolder, LPCWSTR defaultFolder, LPCWSTR fileName,
                                 BYTE addAllFiles, LPCWSTR exclusions, int folderMode)
    : CDlgBase(openFileTemplates(), CWnd::FromHandle(getMessageParentWindow())),
      open_(open ? 1 : 0),
      folderMode_(folderMode),
      iconCache_(&fileList_)
{
    setUp(title, filter, filterIndex, startFolder, defaultFolder, fileName, addAllFiles, exclusions);
}

// A bool can only express modes 0 and 1; CHOOSE_FOLDER_ONLY_FOLDERS needs the int overload, so the
// argument's type decides which constructor a call reaches.
OpenFileDlgBase::OpenFileDlgBase(bool open, CWnd* parent, LPCWSTR title, LPCWSTR filter, int filterIndex,
                                 LPCWSTR startFolder, LPCWSTR defaultFolder, LPCWSTR fileName,
                                 BYTE addAllFiles, LPCWSTR exclusions, bool folderMode)
    : OpenFileDlgBase(open, parent, title, filter, filterIndex, startFolder, defaultFolder, fileName,
                      addAllFiles, exclusions, folderMode ? CHOOSE_FOLDER : CHOOSE_FILE)
{
}

// OnOK leaves the entries in place, so after an accepted choice they are freed here. The handle
// test covers a dialog that was never shown or whose list window is already gone.
OpenFileDlgBase::~OpenFileDlgBase()
{
    if (fileList_.GetSafeHwnd())
        fileList_.DeleteAllItems();
    freeEntries();
}

// Runs inside the constructor and touches no control. The order matters: the filters must be
// complete before the index is checked, and defaultFolder_ must be final before it can serve as
// the fallback of startFolder_, from which currentFolder_ is set.
void OpenFileDlgBase::setUp(LPCWSTR title, LPCWSTR filter, int filterIndex, LPCWSTR startFolder,
                            LPCWSTR defaultFolder, LPCWSTR fileName, BYTE addAllFiles, LPCWSTR exclusions)
{
    setTitleOkButton();
    setTitleCancelAsClose();

    if (title)
        title_ = title;
    else if (folderMode_ != CHOOSE_FILE)
        title_ = xlateText(u"Open Folder");
    else
        title_ = xlateText(open_ ? u"Open File" : u"Save File");

    // The caller's index counts the caller's own filters, so it means nothing once the built-in
    // filter replaces them.
    if (!filter)
        filterIndex = 0;
    parseFilterDescription(filter ? CString(filter) : CString(kOfdDefaultFilter), filterNames_, filterPatterns_);
    // The extra filter goes to the end so that the caller's indexes keep their meaning. Names and
    // patterns grow together because they are read with the same index.
    if (folderMode_ != CHOOSE_FILE || addAllFiles) {
        filterNames_.push_back(xlateText(u"All Files"));
        filterPatterns_.push_back(kOfdAllFilesPattern);
    }
    // Choosing a folder hides the filter box, so the index is forced to the last filter, the "*.*"
    // just added. With two caller filters that is index 2, whatever index was passed.
    if (folderMode_ != CHOOSE_FILE)
        filterIndex = static_cast<int>(filterNames_.size()) - 1;
    // An index out of range falls back to the first filter. If no filter was parsed at all, the
    // index stays 0 and the pattern is empty, which is why the next step tests for emptiness
    // before reading.
    if (filterIndex < 0 || filterIndex >= static_cast<int>(filterPatterns_.size())) {
        DBGCHK("open-file dialog: filter index outside the filters");
        filterIndex = 0;
    }
    filterIndex_ = filterIndex;
    currentPattern_ = filterPatterns_.empty() ? CString() : filterPatterns_[static_cast<size_t>(filterIndex_)];

    if (exclusions)
        exclusions_ = splitClosedPieces(exclusions);

    // An absent, empty or missing default folder is replaced by the documents folder. The test is
    // for existence only, so the path of a file also passes and normaliseCallerFolder reduces it
    // to the folder holding it.
    CString folder = defaultFolder ? CString(defaultFolder) : CString();
    if (folder.IsEmpty() || !pathExists(folder))
        folder = dialogDocumentsFolder();
    defaultFolder_ = normaliseCallerFolder(folder);

    folder = startFolder ? CString(startFolder) : CString();
    if (folder.IsEmpty() || !pathExists(folder))
        folder = defaultFolder_;
    startFolder_ = normaliseCallerFolder(folder);

    // setCurrentFolder leaves currentFolder_ alone when the path does not resolve. At this point
    // it is still empty, so a failure shows as an empty folder and the root takes its place. Later
    // code counts on a folder that is not empty and ends in a separator.
    CString first = startFolder_.IsEmpty() ? CString(u"/") : startFolder_;
    setCurrentFolder(first.Trim());
    if (currentFolder_.IsEmpty())
        currentFolder_ = u"\\";

    if (fileName)
        fileName_ = fileName;
}

INT_PTR OpenFileDlgBase::DoModal()
{
    // Templates and pictures come from the program's own module, whatever module is current.
    ResourceModuleScope resources(AfxGetInstanceHandle());
    return CDlgBase::DoModal();
}

// The controls must be attached before they are filled, and viewMode_ must be set together with
// the list's style, since fillList chooses its branch by viewMode_ and not by the window style.
BOOL OpenFileDlgBase::OnInitDialog()
{
    nameEdit_.subclassEdit(::GetDlgItem(m_hWnd, kOfdNameEditId));
    filterCombo_.SubclassDlgItem(kOfdFilterComboId, this);
    fileList_.SubclassDlgItem(kOfdFileListId, this);
    folderMenuButton_.SubclassDlgItem(kOfdFolderMenuButtonId, this);
    upButton_.SubclassDlgItem(kOfdUpButtonId, this);
    newFolderButton_.SubclassDlgItem(kOfdNewFolderButtonId, this);
    viewButton_.SubclassDlgItem(kOfdViewButtonId, this);
    CDlgBase::OnInitDialog();
    SetWindowText(title_);
    // A folder choice has no file name or filter, so their controls disappear; OnOK skips the name
    // checks in the same modes.
    if (folderMode_ != CHOOSE_FILE)
        hideItems({kOfdNameLabelId, kOfdNameEditId, kOfdFilterComboId});
    if (nameEdit_.GetSafeHwnd())
        nameEdit_.setInputKind(kOfdNameInputKind, 0, 0, false);
    if (fileList_.GetSafeHwnd())
        fileList_.ModifyStyle(LVS_TYPEMASK, LVS_LIST | LVS_SHOWSELALWAYS | WS_CLIPSIBLINGS);
    viewMode_ = FileViewMode::List;
    setButtonBitmaps();
    fillFolderMenu();
    fillFilterList();
    for (UINT id : {kOfdNameEditId, kOfdPathLabelId}) {
        if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
            ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(getBoldDialogFont()), TRUE);
    }
    // The path label has its bold font by now, and the alignment measures a line in that font, so
    // it has to follow the font change.
    alignFolderPicture();
    refresh();
    // Writes the caller's fileName_ into the name box.
    UpdateData(FALSE);
    focusItem(kOfdNameEditId);
    // FALSE tells the dialog manager that the focus was already set; TRUE would let it move the
    // focus to its own first choice.
    return FALSE;
}

// Gives the view button the picture of the list view whatever the current view is; fillList loads
// the right one afterwards. Callers therefore run this before refresh.
void OpenFileDlgBase::setButtonBitmaps()
{
    struct Button {
        CZelButton& button;
        ScreenIdTriple bitmaps;
    };
    const Button buttons[] = {
            {folderMenuButton_, {13659, 15668, 13668}},
            {upButton_, {13663, 15667, 13667}},
            {newFolderButton_, {13662, 15666, 13666}},
            {viewButton_, {13661, 15665, 13665}},
    };
    for (const Button& b : buttons) {
        if (b.button.GetSafeHwnd())
            b.button.loadBitmap(static_cast<int>(pickForScreenType(b.bitmaps)));
    }
}

// The folder picture is drawn at its control's top-left, and its control is taller than the picture:
// the control moves so that the picture's middle meets the middle of the path label's line.
void OpenFileDlgBase::alignFolderPicture()
{
    HWND picture = ::GetDlgItem(m_hWnd, static_cast<int>(kOfdFolderIconId));
    HWND label = ::GetDlgItem(m_hWnd, static_cast<int>(kOfdPathLabelId));
    const auto image = picture ? reinterpret_cast<HGDIOBJ>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0))
                               : nullptr;
    BITMAP bitmap {};
    // A missing label, or a picture control without a bitmap, leaves the layout as the template
    // has it.
    if (!label || !image || !GetObjectW(image, sizeof(bitmap), &bitmap))
        return;
    // The text is a single backslash because only the height of one line is wanted, not the extent
    // of the path.
    const int lineHeight = windowTextExtent(label, nullptr, u"\\", 1, DT_SINGLELINE | DT_NOPREFIX, 0).cy;
    if (lineHeight <= 0)
        return;
    RECT pictureRect {};
    RECT labelRect {};
    ::GetWindowRect(picture, &pictureRect);
    ::GetWindowRect(label, &labelRect);
    POINT topLeft {pictureRect.left, labelRect.top + (lineHeight - bitmap.bmHeight) / 2};
    ::ScreenToClient(m_hWnd, &topLeft);
    ::SetWindowPos(picture, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Can be called again: the popup is created once, and old items are removed before the new ones
// are added.
void OpenFileDlgBase::fillFolderMenu()
{
    CMenu& menu = folderMenuButton_.getMenu();
    if (!menu.GetSafeHmenu())
        menu.CreatePopupMenu();
    while (menu.GetMenuItemCount() > 0)
        menu.DeleteMenu(0, MF_BYPOSITION);
    // When both folders are the same, "Recent" would lead to the same place as "Default", so it is
    // grayed. Letter case does not count as a difference.
    const bool sameFolders = startFolder_.CompareNoCase(defaultFolder_) == 0;
    folderMenuButton_.appendItem(kOfdMenuDefaultFolder, xlateText(u"Default"));
    folderMenuButton_.appendItem(kOfdMenuRecentFolder, xlateText(u"Recent"),
                                 MF_STRING | (sameFolders ? MF_GRAYED : 0));
    folderMenuButton_.appendSeparator();
    folderMenuButton_.appendItem(kOfdMenuDocuments, xlateText(u"TARVEN Documents"));
    folderMenuButton_.appendItem(kOfdMenuDevice, xlateText(u"My Device"));
}

// An item's position in the combo must equal its filter's index, since onFilterSelected hands
// GetCurSel straight to chooseFilter. A filter named "All Files" with the pattern "*.*" reads "All
// Files (*.*)"; one without a pattern shows its name alone.
void OpenFileDlgBase::fillFilterList()
{
    if (!filterCombo_.GetSafeHwnd())
        return;
    filterCombo_.ResetContent();
    for (size_t i = 0; i < filterNames_.size(); ++i) {
        CString item = filterNames_[i];
        if (!filterPatterns_[i].IsEmpty())
            item += u" (" + filterPatterns_[i] + u")";
        filterCombo_.AddString(item);
    }
    filterCombo_.SetCurSel(filterIndex_);
    fitDroppedWidth();
}

// Widens the dropped list to its longest item, so that long masks are not cut off at the width of
// the closed box.
void OpenFileDlgBase::fitDroppedWidth()
{
    HDC dc = ::GetDC(filterCombo_.m_hWnd);
    if (!dc)
        return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(filterCombo_.SendMessage(WM_GETFONT));
    HGDIOBJ previous = ::SelectObject(dc, font ? font : getDialogFont());
    int widest = 0;
    for (int i = 0; i < filterCombo_.GetCount(); ++i) {
        CString text;
        filterCombo_.GetLBText(i, text);
        SIZE size {};
        ::GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(dc, previous);
    ::ReleaseDC(filterCombo_.m_hWnd, dc);
    // The scroll bar and both edges take room from the text: a widest item of 180 with a 13 pixel
    // scroll bar and 1 pixel edges gives 180 + 13 + 2 = 195.
    const int width = widest + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE);
    filterCombo_.SetDroppedWidth(static_cast<UINT>(width));
}

// Used in both directions: OnOK reads the box into fileName_, while OnInitDialog and onItemChanged
// write fileName_ into the box.
void OpenFileDlgBase::DoDataExchange(CDataExchange* exchange)
{
    CDlgBase::DoDataExchange(exchange);
    DDX_Text(exchange, static_cast<int>(kOfdNameEditId), fileName_);
}

// The box is read first, so the checks see what was typed last. A failed check returns without
// calling the base, which keeps the dialog open; folder modes have nothing to check and close at
// once.
void OpenFileDlgBase::OnOK()
{
    UpdateData(TRUE);
    if (folderMode_ == CHOOSE_FILE) {
        if (fileName_.IsEmpty()) {
            getMessageReporter()->showWarning(xlateText(u"No file was selected"));
            return;
        }
        if (!(open_ ? acceptOpen() : acceptSave()))
            return;
    }
    CDlgBase::OnOK();
}

bool OpenFileDlgBase::acceptSave()
{
    // The path is checked with the default extension added, as getPath will return it; fileName_
    // itself keeps the text as typed.
    const CString path = currentFolder_ + getFileNameWithExtension(fileName_);
    if (!isValidText(path, kLongestDevicePath + 1, 18)) {
        getMessageReporter()->showWarning(xlateText(u"Can't create file. Please, don't use symbols <>\"?*|"));
        return false;
    }
    // Attributes exist for a folder of that name as well, so the question comes up for it too. Any
    // answer but Yes returns to the dialog.
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        const int answer = toolkitMessageBox(m_hWnd, xlateText(u"This file already exists. Rewrite?"),
                                             xlateText(u"Confirm"), MB_YESNO | MB_ICONQUESTION, MessageBoxOptions {});
        if (answer != IDYES)
            return false;
    }
    return true;
}

bool OpenFileDlgBase::acceptOpen()
{
    // The completed name is stored, so fileName() also gives it with its extension after an
    // accepted open. A difference in letter case alone leaves the typed spelling.
    const CString extended = getFileNameWithExtension(fileName_);
    if (extended.CompareNoCase(fileName_) != 0)
        fileName_ = extended;
    const CString path = currentFolder_ + fileName_;
    // The list shows a locked job file under its plain name, so that name must be accepted even if
    // only the locked form exists: "A.tjf" passes when "A.tjf.Locked" is there. getPath still
    // returns the plain name.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(path + u".Locked") == INVALID_FILE_ATTRIBUTES) {
        getMessageReporter()->showWarning(xlateText(u"There is no such file"));
        return false;
    }
    return true;
}

// Items go before the entries they point at, and both go while the list still has its window.
// After a cancel entries() is therefore empty, whereas after OnOK it still holds the last scan.
void OpenFileDlgBase::OnCancel()
{
    if (fileList_.GetSafeHwnd())
        fileList_.DeleteAllItems();
    rememberedEntry_ = nullptr;
    freeEntries();
    CDlgBase::OnCancel();
}

bool OpenFileDlgBase::sendDefaultCommand()
{
    OnOK();
    return true;
}

// The pictures depend on the screen type and the label may have moved, so both are redone after
// the base's layout. The refresh comes last because it also fits the path text to the label's
// width and sets the view button's final picture.
void OpenFileDlgBase::relayoutForScreen()
{
    CDlgBase::relayoutForScreen();
    setButtonBitmaps();
    alignFolderPicture();
    refresh();
}

LRESULT OpenFileDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Menu items are measured here and the message ends; measure requests for other control types
    // go on to the base.
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure && measure->CtlType == ODT_MENU) {
            measureMenuItem(measure);
            return TRUE;
        }
    }
    return CDlgBase::WindowProc(message, wParam, lParam);
}

void OpenFileDlgBase::measureMenuItem(MEASUREITEMSTRUCT* measure)
{
    // An item with id 0 is taken for a separator and gets a low, narrow row.
    const bool separator = measure->itemID == 0;
    measure->itemWidth = separator ? 10 : 100;
    measure->itemHeight = separator ? 6 : 20;
}

CString OpenFileDlgBase::getPath()
{
    CString path = currentFolder_ + getFileNameWithExtension(fileName_);
    path.Replace(u'/', u'\\');
    return path;
}

CString OpenFileDlgBase::getDefaultExtension()
{
    return defaultExtensionOf(currentPattern_);
}

CString OpenFileDlgBase::getFileNameWithExtension(const CString& name)
{
    return appendDefaultExtension(name, getDefaultExtension());
}

// An empty path is ignored. A relative path is resolved against currentFolder_, which is why
// openItem can pass a bare folder name.
void OpenFileDlgBase::setCurrentFolder(const CString& path)
{
    if (path.IsEmpty())
        return;
    const std::optional<CString> folder = resolveDeviceFolder(currentFolder_, path);
    if (folder)
        currentFolder_ = *folder;
    else
        LogPrintfA("Open-file dialog: the folder stays as it was");
}

// Refreshes even when the path did not resolve, so the list then shows the current state of the
// old folder.
void OpenFileDlgBase::setCurrentFolderAndRefresh(const CString& path)
{
    setCurrentFolder(path);
    refresh();
}

void OpenFileDlgBase::onDocumentsFolder()
{
    setCurrentFolderAndRefresh(toBackslashes(dialogDocumentsFolder()));
}

void OpenFileDlgBase::upOneLevel()
{
    // The final separator is dropped so that the search finds the one before the last name.
    // "\A\B\" becomes "\A\B", its last separator is at 2, and the first 3 characters give "\A\".
    const CString trimmed = currentFolder_.Left(currentFolder_.GetLength() - 1);
    const int separator = std::max(trimmed.ReverseFind(u'\\'), trimmed.ReverseFind(u'/'));
    // At 0 only the root's separator is left, as for "\A\"; at -1 the folder was the root already.
    // Both end at the root.
    if (separator <= 0)
        currentFolder_ = u"/";
    else
        currentFolder_ = trimmed.Left(separator + 1);
    refresh();
}

// The order is fixed: the list is filled from entries_, which the scan has just rebuilt.
void OpenFileDlgBase::refresh()
{
    rescan();
    fillList();
    showCurrentFolder();
}

void OpenFileDlgBase::showCurrentFolder()
{
    if (HWND label = ::GetDlgItem(m_hWnd, static_cast<int>(kOfdPathLabelId))) {
        PathLabelMeasurer measurer(label);
        // The device root has no folder name to show: it reads as itself.
        const CString shown =
                isDeviceRootFolder(currentFolder_) ? CString(u"\\") : compactPath(&measurer, currentFolder_, false);
        ::SetWindowTextW(label, shown);
    }
    // There is nothing above the root, so the up button is off there.
    enableItem(kOfdUpButtonId, !isDeviceRootFolder(currentFolder_));
}

// For a file the name is only used to rule out a folder. What OnOK accepts is the text of the name
// box, which onItemChanged filled when the item was selected.
void OpenFileDlgBase::openItem(const CString& name)
{
    const DWORD attributes = GetFileAttributesW(currentFolder_ + name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        setCurrentFolderAndRefresh(name);
        return;
    }
    // In the folder modes opening a file does nothing.
    if (folderMode_ == CHOOSE_FILE)
        OnOK();
}

void OpenFileDlgBase::onOpenCommand()
{
    const int item = selectedItem();
    // The row serves as the index into entries_, which relies on fillList inserting the items in
    // the order of that vector.
    if (item >= 0 && item < static_cast<int>(entries_.size()))
        openItem(entries_[static_cast<size_t>(item)]->nameText());
}

int OpenFileDlgBase::selectedItem() const
{
    return fileList_.GetSafeHwnd() ? fileList_.GetNextItem(-1, LVNI_SELECTED) : -1;
}

void OpenFileDlgBase::chooseFilter(int index)
{
    // GetCurSel answers -1 when nothing is selected, and that ends here as well.
    if (index < 0 || index >= static_cast<int>(filterPatterns_.size())) {
        DBGCHK("open-file dialog: filter index outside the filters");
        return;
    }
    filterIndex_ = index;
    currentPattern_ = filterPatterns_[static_cast<size_t>(index)];
    // The masks are applied while scanning, so a new filter needs a fresh scan and not just a
    // refilled list.
    refresh();
}

void OpenFileDlgBase::onFilterSelected()
{
    chooseFilter(filterCombo_.GetCurSel());
}

void OpenFileDlgBase::onListDoubleClick(NMHDR* header, LRESULT*)
{
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A double click beside the items arrives with item -1 and is ignored.
    if (activate && activate->iItem >= 0 && activate->iItem < static_cast<int>(entries_.size()))
        openItem(entries_[static_cast<size_t>(activate->iItem)]->nameText());
}

void OpenFileDlgBase::onListItemChanged(NMHDR* header, LRESULT*)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (change)
        onItemChanged(change->iItem, change->uOldState, change->uNewState);
}

void OpenFileDlgBase::onListColumnClick(NMHDR* header, LRESULT*)
{
    const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
    if (click)
        onHeaderClick(click->iSubItem);
}

void OpenFileDlgBase::onListBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<const NMLVDISPINFOW*>(header);
    *result = TRUE;  // the label never turns into an edit: the rename dialog asks for the name
    if (info)
        onBeginLabelEdit(info->item.iItem);
}

void OpenFileDlgBase::onListEndLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<const NMLVDISPINFOW*>(header);
    *result = info && onEndLabelEdit(info->item.iItem) ? TRUE : FALSE;
}
