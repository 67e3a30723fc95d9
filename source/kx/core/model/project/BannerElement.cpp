/*
 * Keeps an availability flag and a format number per screen kind and builds picture paths from
 * them.
 */
#include "source/kx/core/model/project/BannerElement.h"

namespace {

// Guards the array accesses below, and is tested before a kind is cast to an index.
bool isScreenKind(int kind)
{
    return kind >= 0 && kind < BANNER_SCREEN_COUNT;
}

}  // namespace

BannerElement::~BannerElement() = default;

bool BannerElement::isScreenAvailable(int kind) const
{
    return isScreenKind(kind) && available_[static_cast<size_t>(kind)];
}

void BannerElement::setScreenAvailable(int kind, bool available)
{
    if (isScreenKind(kind))
        available_[static_cast<size_t>(kind)] = available;
}

void BannerElement::setScreenFormat(int kind, int format)
{
    if (isScreenKind(kind))
        format_[static_cast<size_t>(kind)] = format;
}

bool BannerElement::isJpeg(int kind) const
{
    // Formats start at 0, so a kind whose format was never set counts as JPEG.
    return isScreenKind(kind) && format_[static_cast<size_t>(kind)] == 0;
}

CString BannerElement::getImagePath(int kind, bool withExtension) const
{
    if (!isScreenAvailable(kind))
        return CString();
    // Base "Welcome", kind 2 and format 0 give "Welcome_pc.jpeg".
    CString path = baseName_ + getScreenSuffix(kind);
    if (withExtension)
        path += isJpeg(kind) ? u".jpeg" : u".bmp";
    return path;
}

CString getScreenSuffix(int kind)
{
    // The order must follow the BANNER_SCREEN constants, which index this array.
    constexpr const WCHAR* kSuffixes[] = {u"_ppcV", u"_qvga", u"_pc", u"_ppcH"};
    return isScreenKind(kind) ? CString(kSuffixes[kind]) : CString();
}
