/*
 * Picks one stored variant of each wanted picture for a display scale. Entry names are split into
 * picture and scale, the nearest scales on either side are gathered per picture, and the choice is
 * made once the entries have been seen, so their order does not matter.
 */
#include "source/kx/instlogic/banners/BannerScales.h"

#include <algorithm>

namespace {

// The starting values mean that nothing was found on that side.
struct ScaleBounds {
    int low = 0;
    int high = 1000;
};

bool isPictureEntry(const CString& name)
{
    return name.Left(7) == u"Welcome" || name.Left(7) == u"Banners";
}

}  // namespace

void splitPictureScale(const CString& entryName, CString& picture, int& scale)
{
    const int cut = entryName.ReverseFind(u'_');
    if (cut >= 0 && cut + 1 < entryName.GetLength() && entryName[cut + 1] >= u'0' && entryName[cut + 1] <= u'9') {
        long long value = 0;
        // The value is capped at every step, so a long run of digits cannot overflow.
        for (int i = cut + 1; i < entryName.GetLength() && entryName[i] >= u'0' && entryName[i] <= u'9'; ++i)
            value = std::min<long long>(value * 10 + (entryName[i] - u'0'), 1000000);
        picture = entryName.Left(cut);
        scale = static_cast<int>(value);
        return;
    }
    picture = entryName;
    scale = 100;
}

std::map<CString, int> chooseBannerScales(const std::vector<CString>& entryNames, const std::set<CString>& wanted,
                                          int deviceScale)
{
    std::map<CString, ScaleBounds> bounds;
    for (const auto& name : entryNames) {
        if (!isPictureEntry(name))
            continue;
        CString picture;
        int scale = 100;
        splitPictureScale(name, picture, scale);
        if (wanted.count(picture) == 0)
            continue;
        ScaleBounds& b = bounds[picture];
        if (scale == deviceScale) {
            // Equal bounds mark an exact match, and later entries cannot move them: smaller scales
            // do not raise low, larger ones do not reduce high.
            b.low = b.high = scale;
        } else if (scale < deviceScale) {
            b.low = std::max(b.low, scale);
        } else {
            b.high = std::min(b.high, scale);
        }
    }
    std::map<CString, int> chosen;
    for (const auto& [picture, b] : bounds) {
        // For a device scale of 150, variants 100, 125 and 200 give low 125 and high 200, so 125
        // is chosen; with 200 alone, low stays 0 and 200 is taken.
        if (b.low == b.high || b.low > 0)
            chosen[picture] = b.low;
        else if (b.high < 1000)
            chosen[picture] = b.high;
    }
    return chosen;
}

CString pictureEntryName(const CString& picture, int scale)
{
    if (scale == 100)
        return picture;
    CString name;
    name.Format(u"%s_%d", picture.GetString(), scale);
    return name;
}
