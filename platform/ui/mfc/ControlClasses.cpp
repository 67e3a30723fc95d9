// The framework's small control classes: run-time information and the parts not inline.
#include "platform/ui/mfc/CComboBox.h"
#include "platform/ui/mfc/CHeaderCtrl.h"
#include "platform/ui/mfc/CListBox.h"
#include "platform/ui/mfc/CProgressCtrl.h"
#include "platform/ui/mfc/CStatic.h"

// Gives the small control classes their run-time class information and routes owner-draw messages
// to list and combo boxes. Draw and measure messages come back to the control in reflected form,
// and the two maps hand them to DrawItem and MeasureItem, whose bodies here are empty. The text
// getters ask for the length first and then fetch into a buffer of that size.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

BEGIN_MESSAGE_MAP(CListBox, CWnd)
ON_WM_DRAWITEM_REFLECT()
AFX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,
          AFX_THIS->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
          *result = TRUE; return TRUE)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CComboBox, CWnd)
ON_WM_DRAWITEM_REFLECT()
AFX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,
          AFX_THIS->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
          *result = TRUE; return TRUE)
END_MESSAGE_MAP()

int CListBox::GetText(int index, CString& text) const
{
    const int length = GetTextLen(index);
    // A negative length means there is no such item; the text is emptied so that the caller does
    // not go on with an old value.
    if (length < 0) {
        text.Empty();
        return LB_ERR;
    }
    // The control also writes a terminating null, so a text of 5 units needs a buffer of 6; the
    // resize back to 5 keeps the null out of the string.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    text = CString(std::move(buffer));
    return length;
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    const auto answer = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
    // The control packs two answers into one value: the item index in the low word, and in the
    // high word nonzero when the point lies outside the client area.
    outside = HIWORD(answer) != 0;
    return LOWORD(answer);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) { }

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) { }

void CProgressCtrl::GetRange(int& low, int& high) const
{
    // wParam only selects which limit the message returns; both limits arrive through the
    // structure.
    PBRANGE range {};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    if (length < 0) {
        text.Empty();
        return CB_ERR;
    }
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    text = CString(std::move(buffer));
    return length;
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) { }

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) { }
