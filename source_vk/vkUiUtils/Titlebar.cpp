// The title bar's slots: which letter names which slot, and what a slot holds (a button, a
// picture or the caption). Menus, layout, drawing and the background picture are beside it.
#include "source_vk/vkUiUtils/Titlebar.h"

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/TitlebarParts.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"

using titlebar_parts::destroySlotMenu;
using titlebar_parts::kTitleLeftSlots;

// Takes over the bitmap, which the destructor deletes. The size stays 0 x 0 when there is no
// bitmap or its data cannot be read.
SlotImage::SlotImage(HBITMAP image) : bitmap(image)
{
    BITMAP info {};
    if (bitmap && GetObjectW(bitmap, sizeof(info), &info)) {
        width = info.bmWidth;
        height = info.bmHeight;
    }
}

SlotImage::~SlotImage()
{
    if (bitmap)
        DeleteObject(bitmap);
}

// The size is copied from the shared metrics at creation, so a button made before
// refreshTitleBarResources starts with the older size.
TitleButton::TitleButton()
{
    const TitlebarMetrics& m = getTitleBarMetrics();
    width = m.buttonWidth;
    height = m.buttonHeight;
}

// The window goes through the themed button when that has one, else through the raw handle, so it
// is not destroyed twice. IsWindow covers a control that has already gone with its dialog. All
// this runs before the members are released, so the button's pictures outlive its window.
TitleButton::~TitleButton()
{
    if (themed && themed->m_hWnd)
        themed->DestroyWindow();
    else if (control && IsWindow(control))
        DestroyWindow(control);
    destroySlotMenu(menu);
}

Titlebar::Titlebar() = default;

Titlebar::~Titlebar()
{
    clearSlots();
}

// The two letter ranges map to adjoining index ranges: 'C' gives 2, 'I' gives 8, 'R' gives 9 and
// 'T' gives 11. Lower-case letters and 0 give -1, which callers use to detect a missing slot.
int Titlebar::slotIndex(char letter)
{
    if (letter >= 'A' && letter <= 'I')
        return letter - 'A';
    if (letter >= 'R' && letter <= 'Z')
        return kTitleLeftSlots + (letter - 'R');
    return -1;
}

// The inverse of slotIndex: 8 gives 'I', 17 gives 'R' + 8, which is 'Z'. An index out of range
// gives 0, the value that callers pass on as "no slot".
char Titlebar::slotLetter(int index)
{
    if (index < 0 || index >= kSlotCount)
        return 0;
    return static_cast<char>(index < kTitleLeftSlots ? 'A' + index : 'R' + (index - kTitleLeftSlots));
}

void Titlebar::clearSlots()
{
    for (int i = 0; i < kSlotCount; ++i)
        releaseSlot(i);
}

void Titlebar::releaseSlot(int index)
{
    slots_[static_cast<size_t>(index)].reset();
}

TitleSlot* Titlebar::slotOf(char letter) const
{
    const int index = slotIndex(letter);
    return index < 0 ? nullptr : slots_[static_cast<size_t>(index)].get();
}

TitleButton* Titlebar::buttonOf(char letter) const
{
    TitleSlot* slot = slotOf(letter);
    return slot ? slot->button.get() : nullptr;
}

const TitleSlot* Titlebar::getSlot(char letter) const
{
    return slotOf(letter);
}

// An existing slot keeps its button and caption and has just its picture replaced. Nothing is
// repainted here, unlike in replaceSlotImage.
char Titlebar::setSlotImage(char letter, HBITMAP bitmap)
{
    int index = slotIndex(letter);
    if (letter == 0) {
        // With every slot taken the search ends at kSlotCount, which the range check below turns
        // into a failure.
        for (index = 0; index < kSlotCount && slots_[static_cast<size_t>(index)]; ++index) { }
    }
    if (index < 0 || index >= kSlotCount) {
        // The bar owns the bitmap even when it finds no slot, so it is deleted here; the caller
        // must not use it after a 0 answer.
        if (bitmap)
            DeleteObject(bitmap);
        return 0;
    }
    auto& slot = slots_[static_cast<size_t>(index)];
    if (!slot)
        slot = std::make_unique<TitleSlot>();
    slot->image = std::make_unique<SlotImage>(bitmap);
    return slotLetter(index);
}

void Titlebar::replaceSlotImage(char letter, HBITMAP bitmap)
{
    TitleSlot* slot = slotOf(letter);
    if (!slot) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    // The new picture is built before the old one is deleted, so the bitmap passed in must not be
    // the one the slot already holds.
    slot->image = std::make_unique<SlotImage>(bitmap);
    repaintSlot(*slot);
}

// Marks the slot as the caption beside whatever it already holds, so a button or picture there
// stays. The slot is chosen as in setSlotImage, and a null text is stored as an empty one.
char Titlebar::setCaptionSlot(char letter, LPCWSTR text)
{
    int index = slotIndex(letter);
    if (letter == 0) {
        for (index = 0; index < kSlotCount && slots_[static_cast<size_t>(index)]; ++index) { }
    }
    if (index < 0 || index >= kSlotCount)
        return 0;
    auto& slot = slots_[static_cast<size_t>(index)];
    if (!slot)
        slot = std::make_unique<TitleSlot>();
    slot->caption = true;
    slot->captionText = text ? CString(text) : CString();
    return slotLetter(index);
}

// The search runs from 'A' through the left slots to the right ones and stops at the first caption
// slot. The whole bar is then invalidated, even when no caption slot was found, provided the owner
// has a window.
void Titlebar::setCaption(LPCWSTR text)
{
    for (int i = 0; i < kSlotCount; ++i) {
        const TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (slot && slot->caption) {
            if (slot->button)
                setSlotText(slotLetter(i), text);
            break;
        }
    }
    if (owner_ && owner_->m_hWnd)
        InvalidateRect(owner_->m_hWnd, &barRect_, FALSE);
}

// The text is kept in the button as well as sent to its control, so a button whose control does
// not exist yet still has it. Slots without a button are left alone.
void Titlebar::setSlotText(char letter, LPCWSTR text)
{
    TitleSlot* slot = slotOf(letter);
    if (!slot || !slot->button)
        return;
    slot->button->text = text ? CString(text) : CString();
    if (slot->button->control && IsWindow(slot->button->control))
        SetWindowTextW(slot->button->control, slot->button->text.GetString());
    repaintSlot(*slot);
}

void Titlebar::setSlotBitmap(char letter, int bitmapId, HINSTANCE module)
{
    TitleButton* button = buttonOf(letter);
    // A bitmap id of 0 marks a button drawn from a text or from pictures, and such a button is not
    // turned into a bitmap button. Storing 0 through this method therefore makes later calls do
    // nothing.
    if (!button || button->bitmapId == 0)
        return;
    button->bitmapId = bitmapId;
    button->module = module;
    if (button->themed && button->themed->m_hWnd)
        button->themed->loadBitmap(bitmapId, module);
    if (TitleSlot* slot = slotOf(letter))
        repaintSlot(*slot);
}

bool Titlebar::hasSlot(char letter) const
{
    return slotOf(letter) != nullptr;
}

// Just slots with a button can match; pictures and captions carry no command. The right slots are
// searched first, from 'Z' inwards, but the answer does not depend on that order.
bool Titlebar::isCommandSlot(int command) const
{
    auto holds = [&](int index) {
        const TitleSlot* slot = slots_[static_cast<size_t>(index)].get();
        return slot && slot->button && slot->button->command == command;
    };
    for (int i = kSlotCount - 1; i >= kTitleLeftSlots; --i) {
        if (holds(i))
            return true;
    }
    for (int i = 0; i < kTitleLeftSlots; ++i) {
        if (holds(i))
            return true;
    }
    return false;
}

// The themed button exists from makeTitleButton on, before it has a window, so a result here does
// not mean that a control is on screen.
CZelButton* Titlebar::getSlotButton(char letter) const
{
    TitleButton* button = buttonOf(letter);
    return button ? button->themed.get() : nullptr;
}

void Titlebar::setSlotButtonChecked(char letter, bool checked)
{
    if (CZelButton* button = getSlotButton(letter))
        button->setLatched(checked);
}

bool Titlebar::isSlotButtonChecked(char letter) const
{
    CZelButton* button = getSlotButton(letter);
    return button && button->isLatched();
}

// Fills the bar from the right edge inwards: with 'Z' and 'Y' taken the answer is 'X', and once
// 'R' to 'Z' are full it goes on with 'I'.
char Titlebar::highestFreeLetter() const
{
    for (int i = kSlotCount - 1; i >= 0; --i) {
        if (!slots_[static_cast<size_t>(i)])
            return slotLetter(i);
    }
    return 0;
}

namespace {

std::unique_ptr<TitleButton> makeTitleButton(LPCWSTR text, int command)
{
    auto button = std::make_unique<TitleButton>();
    button->themed = std::make_unique<CZelButton>();
    button->command = command;
    button->text = text ? CString(text) : CString();
    return button;
}

}  // namespace

// A slot holding just a picture or caption counts as taken too, so asking for an occupied 'A' on a
// bar with 'Z' free answers 'Z'. Callers must go on with the returned letter, not the one they
// asked for.
char Titlebar::addButton(char letter, std::unique_ptr<TitleButton> button)
{
    int index = slotIndex(letter);
    // On a full bar highestFreeLetter gives 0, which slotIndex turns into -1; the method then
    // returns 0 and the button is destroyed with its parameter.
    if (index < 0 || slots_[static_cast<size_t>(index)])
        index = slotIndex(highestFreeLetter());
    if (index < 0)
        return 0;
    auto slot = std::make_unique<TitleSlot>();
    slot->button = std::move(button);
    slots_[static_cast<size_t>(index)] = std::move(slot);
    return slotLetter(index);
}

char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, int bitmapOption,
                        HINSTANCE module)
{
    auto button = makeTitleButton(text, command);
    button->bitmapId = bitmapId;
    button->bitmapOption = bitmapOption;
    button->module = module;
    return bar.addButton(letter, std::move(button));
}

// The bitmap id stays 0, so setSlotBitmap ignores such a button. Both bitmaps are wrapped before a
// slot is sought, so they are deleted with the button when the bar is full.
char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, HBITMAP normal, HBITMAP pressed)
{
    auto button = makeTitleButton(text, command);
    button->normalImage = std::make_unique<SlotImage>(normal);
    if (pressed)
        button->pressedImage = std::make_unique<SlotImage>(pressed);
    return bar.addButton(letter, std::move(button));
}

char addTitleMenuButton(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, HMENU menu,
                        int bitmapOption, HINSTANCE module)
{
    const char used = setTitleSlotBitmap(bar, letter, text, command, bitmapId, bitmapOption, module);
    // The menu was handed over with the call, so it is destroyed when no slot could take the
    // button.
    if (used == 0) {
        destroySlotMenu(menu);
        return 0;
    }
    // The menu goes to the letter actually used, since the requested slot may hold something else.
    bar.setSlotMenu(used, menu ? menu : CreatePopupMenu());
    return used;
}
