// The title bar that toolkit dialogs draw along their top edge instead of the platform's caption:
// up to 18 slots, addressed by letters, holding buttons (a bitmap or a text, optionally with a
// popup menu), plain pictures or the caption. Buttons are child controls of the dialog whose id is
// their command, so a click reaches the dialog as an ordinary WM_COMMAND. The title bar also keeps
// its dialog in full-screen mode. User-interface thread only.
#pragma once

#include <array>
#include <memory>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

class CDC;
class CDialog;
class CFont;
class CWnd;
class CZelButton;

// The sizes every title bar shares, made on first use and recomputed by refreshTitleBarResources:
// on VGA-class and IC screens gap 4, bar 52, buttons 72 x 50; on QVGA gap 2, bar 25, buttons 32 x 23.
struct TitlebarMetrics {
    int gap = 0;
    int buttonWidth = 0;
    int barHeight = 0;
    int buttonHeight = 0;
};

// A bitmap with its size, deleted with the record.
struct SlotImage {
    explicit SlotImage(HBITMAP bitmap);
    ~SlotImage();
    SlotImage(const SlotImage&) = delete;
    SlotImage& operator=(const SlotImage&) = delete;

    int width = 0;
    int height = 0;
    HBITMAP bitmap = nullptr;
};

// A button of a slot. Its control is created at the next layout; releasing the button destroys
// the control, the themed button, the images and the menu.
struct TitleButton {
    TitleButton();
    ~TitleButton();
    TitleButton(const TitleButton&) = delete;
    TitleButton& operator=(const TitleButton&) = delete;

    int width = 0;  // may grow for a text button
    int height = 0;
    HWND control = nullptr;
    int command = -1;
    std::unique_ptr<CZelButton> themed;
    int bitmapId = 0;
    int bitmapOption = 0;  // non-zero: the bitmap is drawn bare, without the button's face
    HINSTANCE module = nullptr;
    std::unique_ptr<SlotImage> normalImage;  // a button drawn as a picture
    std::unique_ptr<SlotImage> pressedImage;
    bool notPressed = true;
    HMENU menu = nullptr;  // owned popup menu, or none
    CString text;
};

struct TitleSlot {
    bool visible = true;
    RECT rect {};  // in the dialog's client coordinates, set by layout
    std::unique_ptr<TitleButton> button;
    std::unique_ptr<SlotImage> image;
    bool caption = false;
    CString captionText;
};

// What a dialog tells its title bar: whether it takes the whole screen while active, and its
// template's size in pixels (a height of 0 or less when there is none to stretch from). A dialog
// that is not a host is always full screen and has no template size.
class TitlebarHost {
public:
    virtual bool titlebarFullScreen() const = 0;
    virtual SIZE titlebarTemplateSize() const = 0;

protected:
    ~TitlebarHost() = default;
};

class Titlebar {
public:
    static constexpr int kSlotCount = 18;

    Titlebar();
    virtual ~Titlebar();
    Titlebar(const Titlebar&) = delete;
    Titlebar& operator=(const Titlebar&) = delete;

    // Slot letters: 'A' to 'I' the left slots 0 to 8 from the left edge, 'R' to 'Z' the right
    // slots 9 to 17 from the right edge ('Z' outermost). -1 for any other letter.
    static int slotIndex(char letter);
    static char slotLetter(int index);

    void clearSlots();
    // Mode 0 takes the font's handle as the bar's font, 2 keeps the bar's font, 3 takes the font
    // and keeps the platform's menu bar alone in full-screen mode; these attach and lay out, any
    // other mode only stores the owner and the bar's rectangle. Attaching again relays the bar
    // out at the owner's present width.
    void attach(CWnd* owner, CFont* font, int mode);
    // On a non-standard screen a top-level layout loses the caption and frame and is stretched to
    // the full screen; then full-screen mode.
    void attachToDialog(CDialog* dialog, bool childLayout);
    void setFullScreen(CWnd* dialog, bool on);
    void onActivate(bool active);

    // The slot of the letter, or with 0 the first free slot from 'A'; answers the letter used, 0
    // when there is none. The bar owns the bitmap from then on.
    char setSlotImage(char letter, HBITMAP bitmap);
    // Replaces the picture of an existing slot; without the slot the bitmap is deleted.
    void replaceSlotImage(char letter, HBITMAP bitmap);
    char setCaptionSlot(char letter, LPCWSTR text);
    void setCaption(LPCWSTR text);
    void setSlotText(char letter, LPCWSTR text);
    void setSlotBitmap(char letter, int bitmapId, HINSTANCE module);
    bool hasSlot(char letter) const;
    bool isCommandSlot(int command) const;
    CZelButton* getSlotButton(char letter) const;
    void setSlotButtonChecked(char letter, bool checked);
    bool isSlotButtonChecked(char letter) const;
    char highestFreeLetter() const;

    // The menu of a button slot; the bar owns it from then on.
    void setSlotMenu(char letter, HMENU menu);
    HMENU getSlotMenu(char letter) const;
    bool insertMenuItem(char letter, LPCWSTR text, UINT command, int position, UINT flags);
    bool insertMenuSeparator(char letter, int position);
    void removeMenuItem(char letter, UINT position, UINT flags);
    void removeMenuItemsFrom(char letter, int first, int keep);
    int findMenuItem(char letter, UINT command) const;
    bool checkMenuItem(char letter, UINT command, bool checked);
    // Placement 1: right-aligned under the slot; 2: under the slot, as wide as it; else under the
    // slot's left edge. Answers the chosen command when asked for, else the tracking's result.
    int openSlotMenu(char letter, int placement, bool returnCommand);

    void layout();
    void draw(CDC* dc, bool drawButtonImages);

    CWnd* getOwner() const { return owner_; }
    bool isAttached() const { return attached_; }
    bool isActive() const { return active_; }
    const RECT& getBarRect() const { return barRect_; }
    // The slot of the letter, or none.
    const TitleSlot* getSlot(char letter) const;

    // Puts the button into the slot of the letter, or into the highest free slot when the letter
    // is 0, invalid or taken; answers the letter used, 0 when no slot is free.
    char addButton(char letter, std::unique_ptr<TitleButton> button);

private:
    TitleSlot* slotOf(char letter) const;
    TitleButton* buttonOf(char letter) const;
    void releaseSlot(int index);
    void layoutSlots();
    void placeControl(TitleSlot& slot);
    void repaintSlot(const TitleSlot& slot);
    void drawBackground(HDC dc) const;
    void drawSlots(HDC dc, bool drawButtonImages) const;
    HFONT barFont() const;

    CWnd* owner_ = nullptr;
    bool active_ = true;
    bool attached_ = false;
    HFONT font_ = nullptr;
    bool keepMenuBar_ = false;
    std::array<std::unique_ptr<TitleSlot>, kSlotCount> slots_;
    RECT barRect_ {};
};

// Puts a button drawn from the bitmap resource (of the application's module when none is given)
// into the slot of the letter, or with 0 the highest free slot; an occupied slot sends it to the
// highest free slot instead. Answers the letter used, 0 when no slot is free. A non-zero bitmap
// option draws the bitmap bare.
char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, int bitmapOption = 0,
                        HINSTANCE module = nullptr);
// The same for a button drawn as a picture, normal and pressed (the bar owns both bitmaps; the
// pressed one may be none).
char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, HBITMAP normal, HBITMAP pressed);
// setTitleSlotBitmap, then the slot gets the menu (a new empty popup menu when none is given).
char addTitleMenuButton(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, HMENU menu = nullptr,
                        int bitmapOption = 0, HINSTANCE module = nullptr);

const TitlebarMetrics& getTitleBarMetrics();
int getTitleBarHeight();
// Reloads the background picture for the current colour scheme and recomputes the metrics for
// the current screen type: the sizes follow a change of screen only through this call.
void refreshTitleBarResources();
// True when the background picture was loaded or none is needed (without the own-brand skin);
// false when the picture for the scheme and screen is loaded already or does not load (then none
// is left).
bool loadTitleBarBitmap();
// Loads the background picture again when one is loaded (after a colour-scheme switch).
void reloadTitleBarBitmap();
// The loaded background picture and its size; none while nothing is loaded.
HBITMAP getTitleBarBitmap();
SIZE getTitleBarBitmapSize();
