/*
 * Loads the module, then looks the function up in it, following member declaration order.
 */
#include "zellibs/zelutils/log/ModuleFunction.h"

ModuleFunction::ModuleFunction(const CString& functionName, const CString& moduleName)
    : module_(std::make_shared<LoadedModule>(moduleName)), address_(module_->getFunction(functionName))
{
}
