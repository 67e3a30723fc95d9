/*
 * Looks the product up once at construction and then copies out one action per call, taking the
 * table's own mutex each time because addAction may append to the same vector from another thread.
 */
#include "source/kx/instlogic/maintenance/ProductActionIterator.h"

#include <mutex>

#include "source/kx/instlogic/maintenance/InstalledProducts.h"

ProductActionIterator::ProductActionIterator(const InstalledProducts& table, int handle) : table_(table)
{
    std::lock_guard<std::mutex> lock(table_.lock_);
    product_ = table_.findLocked(handle);
}

bool ProductActionIterator::next(std::int32_t& code, CString& text)
{
    if (!product_)
        return false;
    std::lock_guard<std::mutex> lock(table_.lock_);
    if (position_ >= product_->actions.size())
        return false;
    const ProductAction& action = product_->actions[position_++];
    code = action.code;
    text = action.text;
    return true;
}
