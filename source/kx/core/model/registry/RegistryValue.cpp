/*
 * Creates and copies values; the private constructor rules out make_shared, and clone ignores its
 * flag, having no children to copy.
 */
#include "source/kx/core/model/registry/RegistryValue.h"

std::shared_ptr<RegistryValue> RegistryValue::create(const CString& name, RegistryFormat format, const CString& data)
{
    return std::shared_ptr<RegistryValue>(new RegistryValue(name, format, data));
}

std::shared_ptr<RegistryNode> RegistryValue::clone(bool) const
{
    return create(getName(), format_, data_);
}
