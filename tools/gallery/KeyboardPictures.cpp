#include "tools/gallery/KeyboardPictures.h"

#include <cstdio>

#include "platform/ui/screen/ScreenCapture.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkutils/SettingsStore.h"

namespace gallery {

namespace {

// A keyboard without a field that saves itself once it is open and painted, then closes.
class PictureKeyboard : public KeyInputMFCDlg {
public:
    PictureKeyboard(int layout, std::string file) : KeyInputMFCDlg(nullptr, nullptr, nullptr, layout), file_(std::move(file))
    {
        setText(u"Keyboard");
        setSelection(0, -1);
    }
    bool saved() const { return saved_; }

    void checkDialogSize() override
    {
        KeyInputMFCDlg::checkDialogSize();
        SetTimer(kSaveTimer, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != kSaveTimer)
            return KeyInputMFCDlg::WindowProc(message, wParam, lParam);
        KillTimer(kSaveTimer);
        UpdateWindow();
        saved_ = platform::ui::saveWindowPng(m_hWnd, file_);
        close();
        return 0;
    }

private:
    static constexpr UINT_PTR kSaveTimer = 1;
    std::string file_;
    bool saved_ = false;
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
    // The keyboards keep their caps lock in a store of the run's own, gone with it.
    SettingsStore settings(u"\\Field\\TARVEN_Field.ini");
    setKeyboardSettings(&settings);
    setKeyboardSubKind(0x0F);
    for (const auto& kind : kinds) {
        setKeyboardKind(kind.variant);
        PictureKeyboard keyboard(kind.layout, (folder / ("gallery_" + screen + "_kb_" + kind.name + ".png")).string());
        keyboard.DoModal();
        if (!keyboard.saved()) {
            std::fprintf(stderr, "toolkit_gallery: the %s keyboard was not saved\n", kind.name);
            setKeyboardSettings(nullptr);
            return false;
        }
    }
    setKeyboardSettings(nullptr);
    return true;
}

}  // namespace gallery
