// A registry value of the model: its data held as text (a decimal number for Dword values) with
// the format it is written in.
#pragma once

#include "source/kx/core/model/registry/RegistryNode.h"

enum class RegistryFormat : std::int32_t { String = 0, Dword = 1, Expand = 2 };

class RegistryValue : public RegistryNode {
public:
    // A new value is a Dword.
    static std::shared_ptr<RegistryValue> create(const CString& name, RegistryFormat format = RegistryFormat::Dword,
                                                 const CString& data = CString());

    bool isValue() const override { return true; }
    std::shared_ptr<RegistryNode> clone(bool deep) const override;

    RegistryFormat getFormat() const { return format_; }
    void setFormat(RegistryFormat format) { format_ = format; }
    const CString& getData() const { return data_; }
    void setData(const CString& data) { data_ = data; }

private:
    RegistryValue(const CString& name, RegistryFormat format, const CString& data)
        : RegistryNode(name), format_(format), data_(data)
    {
    }

    RegistryFormat format_;
    CString data_;
};
