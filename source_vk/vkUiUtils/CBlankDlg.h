// A toolkit dialog of its own run-time class and nothing more: the close from the title bar is
// sent to one at once rather than posted, and one counts as closed once the close was sent.
#pragma once

#include "source_vk/vkUiUtils/CDlgBase.h"

class CBlankDlg : public CDlgBase {
    DECLARE_DYNAMIC(CBlankDlg)
public:
    using CDlgBase::CDlgBase;
};
