// Walks the actions asked of one installed product, in the order they were added. It keeps the
// product alive; an invalid handle gives an iterator without actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class InstalledProducts;
struct InstalledProduct;

class ProductActionIterator {
public:
    ProductActionIterator(const InstalledProducts& table, int handle);

    // The next action; false at the end.
    bool next(std::int32_t& code, CString& text);

private:
    const InstalledProducts& table_;
    std::shared_ptr<InstalledProduct> product_;
    size_t position_ = 0;
};
