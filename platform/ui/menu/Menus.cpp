/*
 * Keeps the process's menus in one table, from handle to a list of items, and implements the menu
 * calls on top of it. The exported calls take the table's mutex and then find their item through
 * findItem or itemAt; these and the other lookup helpers take no lock themselves and rely on the
 * caller's. A submenu is an ordinary entry of the table that its parent item names by handle, so a
 * handle may outlive its menu and is looked up again at each use. Binary templates are first
 * parsed into descriptions, and menus are then built from those with the same append call that
 * programs use.
 */
#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/resources/ResourceApi.h"

namespace platform::ui {

namespace {

// Bounds the recursion of both the command search and the template reader, so neither a menu that
// contains itself nor a deeply nested template can exhaust the stack.
constexpr int kMaxMenuDepth = 16;

// An item has either `id` or `submenu` set, as MF_POPUP decides, and for owner-drawn items `data`
// takes the place of `text`.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::u16string text;
    ULONG_PTR data = 0;  // owner-drawn items
    HMENU submenu = nullptr;
};

struct MenuObject {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Handles are counted up in steps of 4 (0x30000, 0x30004 and so on) and not given out again after
// a menu is destroyed, so an old handle is not found rather than naming a newer menu.
struct MenuTable {
    std::recursive_mutex mutex;
    std::unordered_map<HMENU, std::shared_ptr<MenuObject>> menus;
    UINT_PTR nextHandle = 0x30000;
};

MenuTable& table()
{
    static auto* t = new MenuTable;  // lives until the process ends
    return *t;
}

// Needs the table's lock. The shared pointer keeps the object alive for the caller even if the
// menu is erased from the table meanwhile. A failed lookup sets the last error, which many callers
// rely on for theirs.
std::shared_ptr<MenuObject> menuOf(HMENU menu)
{
    auto it = table().menus.find(menu);
    if (it == table().menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second;
}

HMENU makeMenu(bool popup)
{
    std::lock_guard lock(table().mutex);
    auto handle = reinterpret_cast<HMENU>(table().nextHandle);
    table().nextHandle += 4;
    auto object = std::make_shared<MenuObject>();
    object->popup = popup;
    table().menus.emplace(handle, object);
    return handle;
}

// Needs the table's lock, and destroys the submenus along with the menu.
void destroyTree(HMENU menu)
{
    auto object = menuOf(menu);
    if (!object)
        return;
    // Erased before going into the submenus: if one of them leads back to this menu, the lookup
    // there finds nothing and the recursion ends. `object` still holds the items for the loop.
    table().menus.erase(menu);
    for (const MenuItem& item : object->items) {
        if (item.submenu)
            destroyTree(item.submenu);
    }
}

// A null `menu` means not found. The pointer is a plain one, so it is good only while the lock is
// held and the menu stays in the table.
struct Found {
    MenuObject* menu = nullptr;
    size_t index = 0;
};

// An item by position, or by command anywhere in the menu and its submenus.
Found findItem(HMENU menu, UINT item, UINT flags, int depth = 0)
{
    auto object = menuOf(menu);
    if (!object || depth > kMaxMenuDepth)
        return {};
    // A position counts in this menu alone; submenus are searched only for commands.
    if (flags & MF_BYPOSITION)
        return item < object->items.size() ? Found {object.get(), item} : Found {};
    for (size_t i = 0; i < object->items.size(); ++i) {
        const MenuItem& m = object->items[i];
        // The search goes depth first in item order, so of two items with the same id the earlier
        // one is found, even if it sits in a submenu. Items with MF_POPUP are passed over, as they
        // have no id of their own.
        if (!(m.flags & MF_POPUP) && m.id == item)
            return Found {object.get(), i};
        if (m.submenu) {
            if (Found inner = findItem(m.submenu, item, flags, depth + 1); inner.menu)
                return inner;
        }
    }
    return {};
}

// The item at a position (the table's lock held), or null.
const MenuItem* itemAt(HMENU menu, int position)
{
    auto object = menuOf(menu);
    if (!object || position < 0 || static_cast<size_t>(position) >= object->items.size())
        return nullptr;
    return &object->items[static_cast<size_t>(position)];
}

MenuItem makeItem(UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item)
{
    MenuItem m;
    // MF_BYPOSITION only tells the call how to find its place, and MF_END only marks the last item
    // in a template; neither is a state of the item.
    m.flags = flags & ~(MF_BYPOSITION | MF_END);
    if (flags & MF_POPUP)
        m.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else
        m.id = idOrSubmenu;
    // For an owner-drawn item the argument is the owner's own value, not necessarily a string, so
    // it is kept as it is and not read. Other texts are copied; a null one leaves the text empty.
    if (flags & MF_OWNERDRAW)
        m.data = reinterpret_cast<ULONG_PTR>(item);
    else if (item && !(flags & MF_SEPARATOR))
        m.text = item;
    return m;
}

// Checked before anything is changed, so that a bad submenu handle leaves the menu as it was.
// Items without MF_POPUP pass, whatever their id.
bool validSubmenu(UINT flags, UINT_PTR idOrSubmenu)
{
    return !(flags & MF_POPUP) || menuOf(reinterpret_cast<HMENU>(idOrSubmenu)) != nullptr;
}

// Reads a menu template front to back. Each method returns false when the data ends too early, and
// the position never goes past the size.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) { }
    bool word(WORD& out)
    {
        // Since pos_ never exceeds size_, the subtraction cannot wrap around. A single byte left
        // over counts as the end of the data.
        if (size_ - pos_ < 2)
            return false;
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        out = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool text(std::u16string& out)
    {
        out.clear();
        for (WORD ch = 0; word(ch);) {
            if (ch == 0)
                return true;
            out += static_cast<char16_t>(ch);
        }
        return false;
    }
    // Reads one level, up to and including the item marked MF_END. On failure `out` may hold the
    // items read so far, so the result is to be used only on success.
    bool items(std::vector<MenuItemDescription>& out, int depth)
    {
        if (depth > kMaxMenuDepth)
            return false;
        for (;;) {
            MenuItemDescription item;
            WORD option = 0;
            WORD id = 0;
            // The order of these reads is the layout of the template: the option word, an id
            // unless the item is a popup, then the text up to its zero.
            if (!word(option) || (!(option & MF_POPUP) && !word(id)) || !text(item.text))
                return false;
            item.flags = option & ~MF_END;
            item.id = id;
            // A popup's items follow straight after its text, so they are read before its own
            // MF_END is looked at; a popup can be the last of its level.
            if ((option & MF_POPUP) && !items(item.items, depth + 1))
                return false;
            out.push_back(std::move(item));
            if (option & MF_END)
                return true;
        }
    }

private:
    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
};

void writeItems(std::vector<BYTE>& out, const std::vector<MenuItemDescription>& items)
{
    auto word = [&out](WORD v) {
        out.push_back(static_cast<BYTE>(v & 0xFF));
        out.push_back(static_cast<BYTE>(v >> 8));
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemDescription& item = items[i];
        const bool popup = (item.flags & MF_POPUP) != 0;
        // MF_END is set from the item's place in the list, whatever its flags say. A single
        // command with id 0x0102 and text "A" is written as 80 00 02 01 41 00 00 00.
        word(static_cast<WORD>((item.flags & ~MF_END) | (i + 1 == items.size() ? MF_END : 0)));
        if (!popup)
            word(static_cast<WORD>(item.id));
        for (char16_t ch : item.text)
            word(ch);
        word(0);
        if (popup)
            writeItems(out, item.items);
    }
}

}  // namespace

bool parseMenuTemplate(const BYTE* data, size_t size, std::vector<MenuItemDescription>& out)
{
    out.clear();
    if (!data)
        return false;
    TemplateReader reader(data, size);
    WORD version = 0;
    WORD offset = 0;
    // Only templates whose first two words are both zero are read; others are refused before any
    // item.
    if (!reader.word(version) || !reader.word(offset) || version != 0 || offset != 0)
        return false;
    return reader.items(out, 0);
}

std::vector<BYTE> writeMenuTemplate(const std::vector<MenuItemDescription>& items)
{
    // The four zero bytes are the two header words that parseMenuTemplate checks.
    std::vector<BYTE> out(4, 0);
    writeItems(out, items);
    return out;
}

// Submenus are built first, as AppendMenuW accepts only a handle that is already in the table. The
// caller owns the returned menu, and destroying it destroys the submenus too.
HMENU menuFromDescription(const std::vector<MenuItemDescription>& items, bool popup)
{
    HMENU menu = makeMenu(popup);
    for (const MenuItemDescription& item : items) {
        if (item.flags & MF_POPUP) {
            HMENU sub = menuFromDescription(item.items, true);
            AppendMenuW(menu, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
        } else {
            AppendMenuW(menu, item.flags, item.id, item.text.c_str());
        }
    }
    return menu;
}

ULONG_PTR menuItemData(HMENU menu, int position)
{
    std::lock_guard lock(table().mutex);
    const MenuItem* item = itemAt(menu, position);
    // Zero is returned for a missing item and also for one that is not owner-drawn.
    return item ? item->data : 0;
}

}  // namespace platform::ui

using namespace platform::ui;

HMENU CreateMenu()
{
    return makeMenu(false);
}

HMENU CreatePopupMenu()
{
    return makeMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard lock(table().mutex);
    if (!menuOf(menu))
        return FALSE;
    destroyTree(menu);
    return TRUE;
}

// Unlike menuOf this leaves the last error alone, so callers that report a failure set it
// themselves.
BOOL IsMenu(HMENU menu)
{
    std::lock_guard lock(table().mutex);
    return table().menus.count(menu) != 0;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item)
{
    std::lock_guard lock(table().mutex);
    auto object = menuOf(menu);
    if (!object || !validSubmenu(flags, idOrSubmenu))
        return FALSE;
    object->items.push_back(makeItem(flags, idOrSubmenu, item));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item)
{
    std::lock_guard lock(table().mutex);
    if (!menuOf(menu) || !validSubmenu(flags, idOrSubmenu))
        return FALSE;
    // By position past the end, or a command that is not there: appended, as the device does.
    Found at = findItem(menu, position, flags);
    // By command the place may be in a submenu, and the new item then goes in there, before the
    // one found. With three items and position 7, nothing is found and the index becomes 3, the
    // end.
    MenuObject* target = at.menu ? at.menu : menuOf(menu).get();
    const size_t index = at.menu ? at.index : target->items.size();
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index),
                         makeItem(flags, idOrSubmenu, item));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, position, flags);
    if (!at.menu || !validSubmenu(flags, idOrSubmenu))
        return FALSE;
    // The item is replaced as a whole: flags, text and data that are not given again are lost.
    at.menu->items[at.index] = makeItem(flags, idOrSubmenu, item);
    return TRUE;
}

// Only the item goes. A submenu it had stays in the table and can be appended elsewhere, whereas
// DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, position, flags);
    if (!at.menu)
        return FALSE;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, position, flags);
    if (!at.menu)
        return FALSE;
    // Read before the erase, after which the item no longer exists.
    HMENU submenu = at.menu->items[at.index].submenu;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    if (submenu)
        destroyTree(submenu);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(table().mutex);
    auto object = menuOf(menu);
    return object ? static_cast<int>(object->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard lock(table().mutex);
    const MenuItem* item = itemAt(menu, position);
    // A submenu has no command id and gives the same value as a missing item, so callers ask
    // GetSubMenu to tell them apart.
    return item && !item->submenu ? static_cast<UINT>(item->id) : 0xFFFFFFFFu;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard lock(table().mutex);
    const MenuItem* item = itemAt(menu, position);
    return item ? item->submenu : nullptr;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, item, flags);
    if (!at.menu)
        return 0;
    const std::u16string& text = at.menu->items[at.index].text;
    // Without a buffer the full length is returned, so a caller can ask for the size first.
    if (!buffer || size <= 0)
        return static_cast<int>(text.size());
    // One place is kept for the terminating zero: "Close" with a size of 4 gives "Clo" and returns
    // 3.
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard lock(table().mutex);
    // `check` carries both the new state and, through MF_BYPOSITION, the way the item is looked
    // up.
    Found at = findItem(menu, item, check);
    if (!at.menu)
        return 0xFFFFFFFFu;
    UINT& flags = at.menu->items[at.index].flags;
    const DWORD previous = flags & MF_CHECKED;
    flags = (flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, item, enable);
    if (!at.menu)
        return -1;
    UINT& flags = at.menu->items[at.index].flags;
    const UINT previous = flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced at once, so passing neither enables the item. A previous value of 0
    // thus means it was enabled, while -1 means it was not found.
    flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(table().mutex);
    Found at = findItem(menu, item, flags);
    if (!at.menu)
        return 0xFFFFFFFFu;
    const MenuItem& m = at.menu->items[at.index];
    if (!m.submenu)
        return m.flags;
    auto sub = menuOf(m.submenu);
    const UINT count = sub ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 0xFF)) : 0;
    // For a submenu the item count takes the place of the upper flags: three items and flags 0x10
    // give 0x310. The count stops at 255, and is 0 if the submenu has been destroyed.
    return (count << 8) | (m.flags & 0xFF);
}

HMENU LoadMenuIndirectW(const void* menuTemplate)
{
    // Templates given in memory are read up to this size; those of resources to their own size.
    constexpr size_t kReadLimit = 1 << 16;
    std::vector<MenuItemDescription> items;
    if (!parseMenuTemplate(static_cast<const BYTE*>(menuTemplate), kReadLimit, items)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menuFromDescription(items, false);
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name)
{
    HRSRC resource = FindResourceW(module, name, RT_MENU);
    if (!resource)
        return nullptr;
    std::vector<MenuItemDescription> items;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    // A null pointer from the resource calls is refused by the parser, so it ends as invalid data
    // like a damaged template.
    if (!parseMenuTemplate(bytes, SizeofResource(module, resource), items)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menuFromDescription(items, false);
}
