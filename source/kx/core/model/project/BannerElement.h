// A welcome banner: one picture per screen kind (a bitmap or a JPEG), named from a base path and
// the screen kind's suffix, and the link it leads to.
#pragma once

#include <array>
#include <memory>

#include "platform/base/CString.h"

// Screen kinds of banner pictures.
constexpr int BANNER_SCREEN_PPC = 0;
constexpr int BANNER_SCREEN_QVGA = 1;
constexpr int BANNER_SCREEN_PC = 2;
constexpr int BANNER_SCREEN_PPC_WIDE = 3;
constexpr int BANNER_SCREEN_COUNT = 4;

class BannerElement : public std::enable_shared_from_this<BannerElement> {
public:
    virtual ~BannerElement();
    virtual std::shared_ptr<BannerElement> clone() const { return std::make_shared<BannerElement>(*this); }

    const CString& getOrigPath() const { return origPath_; }
    void setOrigPath(const CString& path) { origPath_ = path; }
    // Path of the pictures without screen suffix and extension.
    const CString& getBaseName() const { return baseName_; }
    void setBaseName(const CString& name) { baseName_ = name; }
    const CString& getLink() const { return link_; }
    void setLink(const CString& link) { link_ = link; }

    // Kinds outside 0 to 3 are not available, and setting them changes nothing.
    bool isScreenAvailable(int kind) const;
    void setScreenAvailable(int kind, bool available);
    // 0 a JPEG picture, anything else a bitmap.
    void setScreenFormat(int kind, int format);
    bool isJpeg(int kind) const;
    // Empty when the kind is not available; else the base name, the kind's suffix and, with
    // `withExtension`, ".bmp" or ".jpeg": "\Banners\Welcome_qvga.bmp".
    CString getImagePath(int kind, bool withExtension) const;

private:
    CString origPath_;
    CString baseName_;
    CString link_;
    std::array<bool, BANNER_SCREEN_COUNT> available_ {};
    std::array<int, BANNER_SCREEN_COUNT> format_ {};
};

// "_ppcV", "_qvga", "_pc", "_ppcH" for the kinds 0 to 3; empty for any other.
CString getScreenSuffix(int kind);
