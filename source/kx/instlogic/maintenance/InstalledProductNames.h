// The one thing a feature removal needs of the table of installed products: a product's name by
// its handle. The table of installed products answers it.
#pragma once

#include "platform/base/CString.h"

class InstalledProductNames {
public:
    virtual ~InstalledProductNames() = default;
    // The product's name; empty text for a handle that names no product.
    virtual CString getName(int handle) const = 0;
};
