#include "source/kx/installer/CustomPageControls.h"

CustomPageControls::CustomPageControls() = default;

CustomPageControls::~CustomPageControls()
{
    destroyControls();
}

void CustomPageControls::destroyControls()
{
    controls_.clear();
}

int CustomPageControls::createControls(const CustomPageLayout&, PlatformId)
{
    destroyControls();
    return 0;
}

bool CustomPageControls::isOwnControl(int controlId) const
{
    return controlId >= kFirstCustomControlId;
}

CString CustomPageControls::findControlName(int controlId) const
{
    auto found = namesById_.find(controlId);
    return found == namesById_.end() ? CString() : found->second;
}

CWnd* CustomPageControls::findControlWindow(const CString&) const
{
    return nullptr;
}
