// One thing asked of another installed product by the project's scripts. Code 1 asks it to remove
// the feature named by the text; no other code is in use.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

constexpr std::int32_t PRODUCT_ACTION_REMOVE_FEATURE = 1;

struct ProductAction {
    std::int32_t code = 0;
    CString text;
};
