// The "SysHeader32" class: a row of column titles with text, image and alignment, whose
// dividers the user drags to change the column widths.
#pragma once

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/window/WindowApi.h"

constexpr DWORD HDS_HORZ = 0x0000;
constexpr DWORD HDS_BUTTONS = 0x0002;   // items are pressed and clicked like buttons
constexpr DWORD HDS_HIDDEN = 0x0008;    // the layout gives the header no height
constexpr DWORD HDS_FULLDRAG = 0x0080;  // the column width follows the pointer while tracking

constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_IMAGE = 0x0020;

constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_STRING = 0x4000;

struct HDITEMW {
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
using LPHDITEMW = HDITEMW*;

struct HDLAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
};

constexpr UINT HHT_NOWHERE = 0x0001;
constexpr UINT HHT_ONHEADER = 0x0002;
constexpr UINT HHT_ONDIVIDER = 0x0004;
constexpr UINT HHT_TORIGHT = 0x0400;

struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};

constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;  // FALSE for an index out of range
constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;      // the header's place at the top of prc; prc loses it
constexpr UINT HDM_HITTEST = HDM_FIRST + 6;     // the item, or -1
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
constexpr UINT HDM_SETIMAGELIST = HDM_FIRST + 8;  // answers the old list
constexpr UINT HDM_GETIMAGELIST = HDM_FIRST + 9;
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;  // wParam the index (past the end appends); answers it, or -1
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;

// Notifications (WM_NOTIFY with NMHEADERW).
constexpr UINT HDN_ITEMCHANGINGW = static_cast<UINT>(-320);  // non-zero answer refuses the change
constexpr UINT HDN_ITEMCHANGEDW = static_cast<UINT>(-321);
constexpr UINT HDN_ITEMCLICKW = static_cast<UINT>(-322);
constexpr UINT HDN_ITEMDBLCLICKW = static_cast<UINT>(-323);
constexpr UINT HDN_DIVIDERDBLCLICKW = static_cast<UINT>(-325);
constexpr UINT HDN_BEGINTRACKW = static_cast<UINT>(-326);  // non-zero answer: no tracking
constexpr UINT HDN_ENDTRACKW = static_cast<UINT>(-327);
constexpr UINT HDN_TRACKW = static_cast<UINT>(-328);  // non-zero answer ends the tracking

struct NMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMW* pitem;
};
using LPNMHEADERW = NMHEADERW*;
