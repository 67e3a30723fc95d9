/*
 * Creates and copies the restore's file nodes.
 */
#include "source/kx/instlogic/backup/RestoreFileComponent.h"

std::shared_ptr<RestoreFileComponent> RestoreFileComponent::create(const CString& name, std::uint64_t size,
                                                                   std::uint32_t crc)
{
    // The private constructor is out of reach for std::make_shared, hence the plain new.
    return std::shared_ptr<RestoreFileComponent>(new RestoreFileComponent(name, size, crc));
}

std::shared_ptr<FileEntryBase> RestoreFileComponent::clone() const
{
    // Size and CRC have no setters, so they must go in here.
    std::shared_ptr<RestoreFileComponent> copy = create(getName(), size_, crc_);
    copy->copyFieldsFrom(*this);
    return copy;
}
