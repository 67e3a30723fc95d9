// The toolkit's file and folder chooser for the device: opens an existing file, saves to a new or
// existing one, or chooses a folder. It shows one folder at a time (folders first, then the files
// matching the chosen filter), moves through folders with the list, the up button and the folder
// menu, renames, creates and deletes entries, and gives the choice as a device path (`getPath`).
#pragma once

#include <optional>
#include <vector>

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/CZelMenuButton.h"
#include "source_vk/vkUiUtils/openfile/CFileListCtrl.h"
#include "source_vk/vkUiUtils/openfile/FileEntry.h"
#include "source_vk/vkUiUtils/openfile/FileIconCache.h"


// Controls of the "Open file" templates.
constexpr UINT kOfdNameLabelId = 20096;
constexpr UINT kOfdNameEditId = 20085;
constexpr UINT kOfdFilterComboId = 20076;
constexpr UINT kOfdFileListId = 20094;
constexpr UINT kOfdFolderMenuButtonId = 20000;
constexpr UINT kOfdUpButtonId = 20003;
constexpr UINT kOfdNewFolderButtonId = 20002;
constexpr UINT kOfdViewButtonId = 20001;
constexpr UINT kOfdPathLabelId = 20077;
constexpr UINT kOfdFolderIconId = 20109;
// The folder menu's commands.
constexpr UINT kOfdMenuDefaultFolder = 33715;
constexpr UINT kOfdMenuRecentFolder = 33716;
constexpr UINT kOfdMenuDevice = 33717;
constexpr UINT kOfdMenuDocuments = 33718;
// The name box's input kind for the soft keyboard.
constexpr int kOfdNameInputKind = 11;

DialogTemplateIds openFileTemplates();

class OpenFileDlgBase : public CDlgBase {
public:
    enum FolderMode : int { CHOOSE_FILE = 0, CHOOSE_FOLDER = 1, CHOOSE_FOLDER_ONLY_FOLDERS = 2 };

    // `open`: open an existing file, else save. `parent` is not used: the dialog's owner is the
    // toolkit's message parent window. Null texts take their defaults.
    OpenFileDlgBase(bool open, CWnd* parent, LPCWSTR title, LPCWSTR filter, int filterIndex,
                    LPCWSTR startFolder, LPCWSTR defaultFolder, LPCWSTR fileName, BYTE addAllFiles,
                    LPCWSTR exclusions, int folderMode);
    // `folderMode` true chooses a folder with the files listed (mode 1).
    OpenFileDlgBase(bool open, CWnd* parent, LPCWSTR title, LPCWSTR filter, int filterIndex,
                    LPCWSTR startFolder, LPCWSTR defaultFolder, LPCWSTR fileName, BYTE addAllFiles,
                    LPCWSTR exclusions, bool folderMode);
    ~OpenFileDlgBase() override;
    OpenFileDlgBase(const OpenFileDlgBase&) = delete;
    OpenFileDlgBase& operator=(const OpenFileDlgBase&) = delete;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool sendDefaultCommand() override;  // Enter accepts
    void relayoutForScreen() override;

    // The choice: current folder + name with the default extension, all "/" turned into "\".
    CString getPath();
    // The current pattern from its first "." (".txt", ".txt;*.csv"); empty when it holds ".*".
    CString getDefaultExtension();
    // The name with the default extension appended unless it already ends with one of them.
    CString getFileNameWithExtension(const CString& name);

    // Changes to a device folder, from the root for "\..." or "/...", else from the current folder.
    // A path that does not resolve to an existing folder inside the root changes nothing.
    void setCurrentFolder(const CString& path);
    void upOneLevel();
    // Opens the entry of that name: a folder is entered, a file accepted (choosing files only).
    void openItem(const CString& name);
    // Makes the filter at `index` the chosen one; an index outside the filters changes nothing.
    void chooseFilter(int index);
    // Rescans the current folder, fills the list and shows the folder.
    void refresh();

    // The file list.
    void rescan();
    void sortEntries(int column, bool ascending);
    void fillList();
    void switchView();
    void onHeaderClick(int column);
    void onItemChanged(int item, UINT oldState, UINT newState);
    void freeEntries();

    // Rename, new folder and delete.
    bool renameItem(int index, const CString& caption);
    std::optional<CString> createNewFolder(const CString& folder, const CString& baseName);
    void deleteItem(int index);
    void onNewFolder();
    void onRenameCommand();
    void onDeleteCommand();
    void onBeginLabelEdit(int item);
    bool onEndLabelEdit(int item);

    // State, for the list's helpers and for tests.
    bool isOpen() const { return open_; }
    int folderMode() const { return folderMode_; }
    const CString& title() const { return title_; }
    const std::vector<CString>& filterNames() const { return filterNames_; }
    const std::vector<CString>& filterPatterns() const { return filterPatterns_; }
    int filterIndex() const { return filterIndex_; }
    const CString& currentPattern() const { return currentPattern_; }
    const CString& defaultFolder() const { return defaultFolder_; }
    const CString& startFolder() const { return startFolder_; }
    const CString& currentFolder() const { return currentFolder_; }
    const CString& fileName() const { return fileName_; }
    void setFileName(const CString& name) { fileName_ = name; }
    const std::vector<CString>& exclusions() const { return exclusions_; }
    const FileEntryList& entries() const { return entries_; }
    const FileSortState& sortState() const { return sortState_; }
    FileViewMode viewMode() const { return viewMode_; }
    CFileListCtrl& fileList() { return fileList_; }
    FileIconCache& iconCache() { return iconCache_; }

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Commands and notifications.
    void onUpButton() { upOneLevel(); }
    void onViewButton() { switchView(); }
    void onDefaultFolder() { setCurrentFolderAndRefresh(defaultFolder_); }
    void onRecentFolder() { setCurrentFolderAndRefresh(startFolder_); }
    void onDocumentsFolder();
    void onDeviceFolder() { setCurrentFolderAndRefresh(u"/"); }
    void onOpenCommand();
    void onListDoubleClick(NMHDR* header, LRESULT* result);
    void onListItemChanged(NMHDR* header, LRESULT* result);
    void onListColumnClick(NMHDR* header, LRESULT* result);
    void onListBeginLabelEdit(NMHDR* header, LRESULT* result);
    void onListEndLabelEdit(NMHDR* header, LRESULT* result);

    void setUp(LPCWSTR title, LPCWSTR filter, int filterIndex, LPCWSTR startFolder,
               LPCWSTR defaultFolder, LPCWSTR fileName, BYTE addAllFiles, LPCWSTR exclusions);
    void setCurrentFolderAndRefresh(const CString& path);
    // The first selected item of the list, -1 when none.
    int selectedItem() const;
    void setButtonBitmaps();
    void alignFolderPicture();
    void fillFolderMenu();
    void fillFilterList();
    void fitDroppedWidth();
    void showCurrentFolder();
    void onFilterSelected();
    static void measureMenuItem(MEASUREITEMSTRUCT* measure);
    // The full path of the name typed into the box checked for the mode; false keeps the dialog.
    bool acceptSave();
    bool acceptOpen();

    // Scanning (the file list's helpers).
    void scanFolder(bool folderPass);
    void addEntry(const WIN32_FIND_DATAW& found, const CString& fullPath);
    void setSortArrow(int column, bool show);
    int findItemOfEntry(const FileEntry* entry) const;

    // The animated wait cursor stays off while the dialog exists, also when the set-up throws.
    WaitCursorHold waitCursorHold_;
    BYTE open_ = 1;
    int folderMode_ = CHOOSE_FILE;
    CString title_;
    std::vector<CString> filterNames_;
    std::vector<CString> filterPatterns_;
    int filterIndex_ = 0;
    CString currentPattern_;
    CString defaultFolder_;
    CString startFolder_;
    CString currentFolder_;
    CString fileName_;
    std::vector<CString> exclusions_;
    FileEntryList entries_;
    FileSortState sortState_;
    FileViewMode viewMode_ = FileViewMode::List;
    const FileEntry* rememberedEntry_ = nullptr;

    CZelEdit nameEdit_;
    CZelComboBox filterCombo_;
    CFileListCtrl fileList_;
    CZelMenuButton folderMenuButton_;
    CZelButton upButton_;
    CZelButton newFolderButton_;
    CZelButton viewButton_;
    FileIconCache iconCache_;  // after the list: its images go before the list does

    DECLARE_MESSAGE_MAP()
};
