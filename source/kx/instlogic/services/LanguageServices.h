// The language of the run as the installation steps and scripts see it. The controller implements
// it; a step's test gives its own.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

class LanguageServices {
public:
    virtual std::uint16_t getLanguageId() const = 0;
    virtual const CString& getLanguageName() const = 0;
    // The name the custom language file is installed under.
    virtual void getCustomLanguageFileName(CString& name) const = 0;

protected:
    ~LanguageServices() = default;
};
