#include "source_vk/vkUiUtils/Titlebar.h"

#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"

SlotImage::SlotImage(HBITMAP image) : bitmap(image) { }
SlotImage::~SlotImage()
{
    if (bitmap)
        DeleteObject(bitmap);
}

TitleButton::TitleButton() = default;
TitleButton::~TitleButton() = default;

Titlebar::Titlebar() = default;
Titlebar::~Titlebar() = default;

int Titlebar::slotIndex(char) { return -1; }
char Titlebar::slotLetter(int) { return 0; }
void Titlebar::clearSlots() { }
void Titlebar::attach(CWnd*, CFont*, int) { }
void Titlebar::attachToDialog(CDialog*, bool) { }
void Titlebar::setFullScreen(CWnd*, bool) { }
void Titlebar::onActivate(bool) { }
char Titlebar::setSlotImage(char, HBITMAP) { return 0; }
void Titlebar::replaceSlotImage(char, HBITMAP) { }
char Titlebar::setCaptionSlot(char, LPCWSTR) { return 0; }
void Titlebar::setCaption(LPCWSTR) { }
void Titlebar::setSlotText(char, LPCWSTR) { }
void Titlebar::setSlotBitmap(char, int, HINSTANCE) { }
bool Titlebar::hasSlot(char) const { return false; }
bool Titlebar::isCommandSlot(int) const { return false; }
CZelButton* Titlebar::getSlotButton(char) const { return nullptr; }
void Titlebar::setSlotButtonChecked(char, bool) { }
bool Titlebar::isSlotButtonChecked(char) const { return false; }
char Titlebar::highestFreeLetter() const { return 0; }
void Titlebar::setSlotMenu(char, HMENU) { }
HMENU Titlebar::getSlotMenu(char) const { return nullptr; }
bool Titlebar::insertMenuItem(char, LPCWSTR, UINT, int, UINT) { return false; }
bool Titlebar::insertMenuSeparator(char, int) { return false; }
void Titlebar::removeMenuItem(char, UINT, UINT) { }
void Titlebar::removeMenuItemsFrom(char, int, int) { }
int Titlebar::findMenuItem(char, UINT) const { return -1; }
bool Titlebar::checkMenuItem(char, UINT, bool) { return false; }
int Titlebar::openSlotMenu(char, int, bool) { return 0; }
void Titlebar::layout() { }
void Titlebar::draw(CDC*, bool) { }
const TitleSlot* Titlebar::getSlot(char) const { return nullptr; }

char setTitleSlotBitmap(Titlebar&, char, LPCWSTR, int, int, int, HINSTANCE) { return 0; }
char setTitleSlotBitmap(Titlebar&, char, LPCWSTR, int, HBITMAP, HBITMAP) { return 0; }
char addTitleMenuButton(Titlebar&, char, LPCWSTR, int, int, HMENU, int, HINSTANCE) { return 0; }

const TitlebarMetrics& getTitleBarMetrics()
{
    static TitlebarMetrics metrics;
    return metrics;
}
int getTitleBarHeight() { return getTitleBarMetrics().barHeight; }
void refreshTitleBarResources() { }
bool loadTitleBarBitmap() { return true; }
void reloadTitleBarBitmap() { }
HBITMAP getTitleBarBitmap() { return nullptr; }
SIZE getTitleBarBitmapSize() { return SIZE {}; }
