// The dialog and page templates of the dialog-base tests (data/dialog_test_resources.txt, in the
// toolkit's test module), each at the size its screen type requires.
#pragma once

#include "source_vk/vkUiUtils/ScreenTypes.h"

namespace uitest {

constexpr UINT kTestDialogLabel = 1001;
constexpr UINT kTestDialogEdit = 1002;

// A dialog: PPC 137 x 183, PPC Wide and QVGA 183 x 137, IC 315 x 166.
inline DialogTemplateIds testDialogTemplates()
{
    return makeDialogTemplateIds(5200, 5201, 5202, 5203);
}

// A page: PPC 137 x 168, PPC Wide and QVGA 183 x 122, IC 315 x 153.
inline DialogTemplateIds testPageTemplates()
{
    return makeDialogTemplateIds(5210, 5211, 5212, 5213);
}

// A page whose every template is 183 x 137, the size of a whole dialog.
inline DialogTemplateIds oversizedPageTemplates()
{
    return makeDialogTemplateIds(5214, 5214, 5214, 5214);
}

}  // namespace uitest
