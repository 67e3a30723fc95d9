// One exported function together with its module, which stays loaded while the object lives.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "zellibs/zelutils/log/LoadedModule.h"

class ModuleFunction {
public:
    ModuleFunction(const CString& functionName, const CString& moduleName);

    FARPROC address() const { return address_; }
    explicit operator bool() const { return address_ != nullptr; }
    template <class F> F as() const { return reinterpret_cast<F>(address_); }
    const std::shared_ptr<LoadedModule>& module() const { return module_; }

private:
    std::shared_ptr<LoadedModule> module_;
    FARPROC address_ = nullptr;
};
