// A condition the target must meet, checked by a Lua script with the requirement's parameters.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/model/entries/ScriptableEntry.h"

class Requirement : public ScriptableEntry {
public:
    static std::shared_ptr<Requirement> create() { return std::shared_ptr<Requirement>(new Requirement()); }

    PayloadEntryKind getEntryKind() const override { return PayloadEntryKind::Requirement; }

    int getParameterCount() const { return static_cast<int>(parameters_.size()); }
    const CString& getParameter(int index) const { return parameters_.at(static_cast<size_t>(index)); }
    void addParameter(const CString& parameter) { parameters_.push_back(parameter); }

    // Reads the definition document: the "Requirement" element gives "FullName" (the prompt, which
    // must not be empty) and "Platforms" (-1 when absent); each "Parameter" element with text
    // appends it. Other elements are passed over; the name is not taken from the document. False,
    // with the reason logged, for a document the XML reader refuses or an empty "FullName".
    bool readDefinition(const std::vector<BYTE>& buffer);

private:
    Requirement() = default;

    std::vector<CString> parameters_;
};
