/*
 * Holds the plain defaults for naming an entry and the field-by-field copy that derived classes
 * call from their own copy methods.
 */
#include "source/kx/core/model/entries/PayloadEntry.h"

PayloadEntry::~PayloadEntry() = default;

bool PayloadEntry::setName(const CString& name)
{
    name_ = name;
    return true;
}

CString PayloadEntry::getEntryPath() const
{
    return name_;
}

void PayloadEntry::copyEntryFieldsFrom(const PayloadEntry& other)
{
    // A virtual call, so a derived class applies its own rules; the result is not looked at and
    // the other fields are copied regardless.
    setName(other.name_);
    prompt_ = other.prompt_;
    fullInstall_ = other.fullInstall_;
    platforms_ = other.platforms_;
    requiredSpace_ = other.requiredSpace_;
    compressedSize_ = other.compressedSize_;
    url_ = other.url_;
    digest_ = other.digest_;
    timestamp_ = other.timestamp_;
    version_ = other.version_;
}
