#include "tools/gallery/KeyboardPictures.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"
#include "source_vk/vkUiUtils/keyboard/KeySetADlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkutils/SettingsStore.h"
#include "tools/gallery/GalleryRun.h"

namespace gallery {

namespace {

// A keyboard without a field, its text selected, that does its work once it is open and painted,
// then closes.
class GalleryKeyboard : public KeyInputMFCDlg {
public:
    explicit GalleryKeyboard(int layout) : KeyInputMFCDlg(nullptr, nullptr, nullptr, layout)
    {
        setText(u"Keyboard");
        setSelection(0, -1);
    }

    void checkDialogSize() override
    {
        KeyInputMFCDlg::checkDialogSize();
        SetTimer(kOpenTimer, 0);
    }

protected:
    virtual void whenOpen() = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != kOpenTimer)
            return KeyInputMFCDlg::WindowProc(message, wParam, lParam);
        KillTimer(kOpenTimer);
        UpdateWindow();
        whenOpen();
        close();
        return 0;
    }

private:
    static constexpr UINT_PTR kOpenTimer = 1;
};

// A keyboard that saves itself.
class PictureKeyboard : public GalleryKeyboard {
public:
    PictureKeyboard(int layout, std::string file) : GalleryKeyboard(layout), file_(std::move(file)) { }
    bool saved() const { return saved_; }

protected:
    void whenOpen() override { saved_ = gallery::saveCheckedPng(m_hWnd, file_); }

private:
    std::string file_;
    bool saved_ = false;
};

// One accented-letter popup to save: its set, the key it opens from and the file.
struct PopupPicture {
    int set;
    int keyId;
    std::string file;
    bool saved = false;
};

// A Latin keyboard that opens accented-letter popups over itself one after the other, each where a
// long press of the key would put it, and saves itself with each popup showing.
class PopupKeyboard : public GalleryKeyboard {
public:
    explicit PopupKeyboard(std::vector<PopupPicture> pictures)
        : GalleryKeyboard(KEYBOARD_LAYOUT_LETTERS_FIRST), pictures_(std::move(pictures))
    {
    }
    const std::vector<PopupPicture>& pictures() const { return pictures_; }

protected:
    void whenOpen() override
    {
        for (PopupPicture& picture : pictures_) {
            HWND key = ::GetDlgItem(m_hWnd, picture.keyId);
            if (!key)
                continue;
            RECT keyRect {};
            ::GetWindowRect(key, &keyRect);
            // The keyboard settles first (its focus, and its repaint after the previous popup).
            pump();
            KeySetADlg popup(this, picture.set, keyRect, accentPopupArea(), true);
            open_ = {&popup, &picture};
            SetTimer(kSaveTimer, 0);
            popup.DoModal();
            open_ = {};
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != kSaveTimer)
            return GalleryKeyboard::WindowProc(message, wParam, lParam);
        // Runs in the popup's own loop.
        KillTimer(kSaveTimer);
        if (open_.popup && open_.popup->m_hWnd) {
            open_.popup->UpdateWindow();
            open_.picture->saved = gallery::saveCheckedPng(m_hWnd, open_.picture->file);
            open_.popup->EndDialog(IDCANCEL);
        }
        return 0;
    }

private:
    static constexpr UINT_PTR kSaveTimer = 2;
    std::vector<PopupPicture> pictures_;
    struct {
        KeySetADlg* popup = nullptr;
        PopupPicture* picture = nullptr;
    } open_;
};

// The keyboards keep their caps lock in a store of the run's own, gone with it.
class KeyboardSettingsScope {
public:
    KeyboardSettingsScope()
    {
        setKeyboardSettings(&settings_);
        setKeyboardSubKind(0x0F);
    }
    ~KeyboardSettingsScope() { setKeyboardSettings(nullptr); }
    KeyboardSettingsScope(const KeyboardSettingsScope&) = delete;
    KeyboardSettingsScope& operator=(const KeyboardSettingsScope&) = delete;

private:
    SettingsStore settings_ {u"\\Field\\TARVEN_Field.ini"};
};

}  // namespace

bool saveKeyboardPictures(const std::filesystem::path& folder, const std::string& screen)
{
    const struct {
        const char* name;
        int layout;
        int variant;
    } kinds[] = {
            {"alphabetical", 0, KEYBOARD_VARIANT_ALPHABETICAL}, {"latin", 0, KEYBOARD_VARIANT_LATIN},
            {"latin2", 0, KEYBOARD_VARIANT_LATIN_SECOND},       {"cyrillic", 0, KEYBOARD_VARIANT_CYRILLIC},
            {"digits", 11, KEYBOARD_VARIANT_LATIN},             {"compass", 15, KEYBOARD_VARIANT_LATIN},
            {"fractions", 30, KEYBOARD_VARIANT_LATIN},
    };
    const KeyboardSettingsScope settings;
    for (const auto& kind : kinds) {
        setKeyboardKind(kind.variant);
        PictureKeyboard keyboard(kind.layout, (folder / ("gallery_" + screen + "_kb_" + kind.name + ".png")).string());
        keyboard.DoModal();
        if (!keyboard.saved()) {
            std::fprintf(stderr, "toolkit_gallery: the %s keyboard was not saved\n", kind.name);
            return false;
        }
    }
    return true;
}

bool savePopupPictures(const std::filesystem::path& folder, const std::string& screen)
{
    // "q" and "p" end the Latin keyboard's top row of letters.
    constexpr int kLeftKey = KEY_A + ('q' - 'a');
    constexpr int kRightKey = KEY_A + ('p' - 'a');
    std::vector<PopupPicture> pictures;
    for (int set : {1, 4})
        for (const auto& [edge, key] : {std::pair {"left", kLeftKey}, std::pair {"right", kRightKey}})
            pictures.push_back({set, key,
                                (folder / ("gallery_" + screen + "_popup_" + std::to_string(set) + "_" + edge + ".png"))
                                        .string()});
    const KeyboardSettingsScope settings;
    setKeyboardKind(KEYBOARD_VARIANT_LATIN);
    PopupKeyboard keyboard(std::move(pictures));
    keyboard.DoModal();
    bool allSaved = true;
    for (const PopupPicture& picture : keyboard.pictures())
        if (!picture.saved) {
            std::fprintf(stderr, "toolkit_gallery: the popup %s was not saved\n", picture.file.c_str());
            allSaved = false;
        }
    return allSaved;
}

}  // namespace gallery
