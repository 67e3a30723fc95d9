// Other installed products as scripts open them by their folder names: a handle per product
// (counted from 1), the installed log read from its folder, and actions queued for it.
#pragma once

#include <memory>

#include "platform/base/CString.h"

class InstalledLog;

class ScriptProductTable {
public:
    virtual ~ScriptProductTable() = default;
    // The product's handle; 0 when its log is there but cannot be read.
    virtual int load(const CString& name) = 0;
    // Empty for a handle without a product and for a product without a log.
    virtual std::shared_ptr<InstalledLog> getLog(int handle) = 0;
    // Nothing for a handle without a product.
    virtual void addAction(int handle, int code, const CString& text) = 0;
};
