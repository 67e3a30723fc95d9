/*
 * Holds the four hive keys, maps hive numbers to names and device keys, and adds path lookup, deep
 * copying and XML loading. The constructor creates the hives once; copyFrom and loadFromXml
 * replace only what lies below them, so a pointer from getHive stays valid and shows the new
 * content. Path lookup and the content checks go through getHive, whose empty answer for a bad
 * index becomes their "nothing there".
 */
#include "source/kx/core/model/registry/RegistryRoot.h"

#include "source/kx/core/model/registry/RegistryXmlReader.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// Indexed by the REGISTRY_HIVE_ constants, so the order here must match their numbers.
constexpr std::array<const char*, REGISTRY_HIVE_COUNT> kHiveNames = {
        "HKEY_CLASSES_ROOT",
        "HKEY_CURRENT_USER",
        "HKEY_LOCAL_MACHINE",
        "HKEY_USER_DEP",
};

}  // namespace

const char* registryHiveName(int hive)
{
    if (hive < 0 || hive >= REGISTRY_HIVE_COUNT)
        return nullptr;
    return kHiveNames[static_cast<size_t>(hive)];
}

HalRegKey registryHiveToHkey(int hive, bool forAllUsers)
{
    switch (hive) {
    case REGISTRY_HIVE_CLASSES_ROOT:
        return HAL_HKEY_CLASSES_ROOT;
    case REGISTRY_HIVE_CURRENT_USER:
        return HAL_HKEY_CURRENT_USER;
    case REGISTRY_HIVE_LOCAL_MACHINE:
        return HAL_HKEY_LOCAL_MACHINE;
    case REGISTRY_HIVE_USER_DEP:
        return forAllUsers ? HAL_HKEY_LOCAL_MACHINE : HAL_HKEY_CURRENT_USER;
    default:
        return 0;
    }
}

// Not a full inverse of registryHiveToHkey: the user-dependent hive maps to the local machine or
// current user key, which comes back here as hive 2 or 1, never 3.
int registryHiveFromHkey(HalRegKey key)
{
    switch (key) {
    case HAL_HKEY_CLASSES_ROOT:
        return REGISTRY_HIVE_CLASSES_ROOT;
    case HAL_HKEY_CURRENT_USER:
        return REGISTRY_HIVE_CURRENT_USER;
    case HAL_HKEY_LOCAL_MACHINE:
        return REGISTRY_HIVE_LOCAL_MACHINE;
    default:
        return REGISTRY_HIVE_NONE;
    }
}

RegistryRoot::RegistryRoot()
{
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive)
        hives_[static_cast<size_t>(hive)] =
                RegistryKey::create(CString(registryHiveName(hive)), RegistryKeyFlags::SystemReadOnly);
}

std::shared_ptr<RegistryKey> RegistryRoot::getHive(int index) const
{
    if (index < 0 || index >= REGISTRY_HIVE_COUNT)
        return nullptr;
    return hives_[static_cast<size_t>(index)];
}

bool RegistryRoot::hiveHasContent(int index) const
{
    const std::shared_ptr<RegistryKey> hive = getHive(index);
    return hive && hive->childCount() > 0;
}

bool RegistryRoot::hasContent() const
{
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive) {
        if (hiveHasContent(hive))
            return true;
    }
    return false;
}

std::shared_ptr<RegistryNode> RegistryRoot::findKeyByPath(int hive, const CString& path) const
{
    std::shared_ptr<RegistryNode> node = getHive(hive);
    if (!node || path.IsEmpty())
        return nullptr;
    // For "Software\App" the first pass takes characters 0 to 7, the second starts at 9 and runs
    // to the end.
    int start = 0;
    for (;;) {
        int end = path.Find(u'\\', start);
        const bool last = end < 0;
        if (last)
            end = path.GetLength();
        // A value in the middle of a path must end the walk here, because its findChild throws.
        if (node->isValue())
            return nullptr;
        node = node->findChild(path.Mid(start, end - start), RegistryNodeKind::Any);
        if (!node || last)
            return node;
        start = end + 1;
    }
}

void RegistryRoot::copyFrom(const RegistryRoot& other)
{
    // Without this test, copying a root onto itself would clear the children before they could be
    // cloned.
    if (&other == this)
        return;
    for (size_t hive = 0; hive < hives_.size(); ++hive) {
        hives_[hive]->clearChildren();
        const std::shared_ptr<RegistryKey>& source = other.hives_[hive];
        // Children are cloned because a node records just one parent; sharing them would tie both
        // trees to the same objects.
        for (int i = 0; i < source->childCount(); ++i)
            hives_[hive]->addChild(source->childAt(i)->clone(true));
    }
}

bool RegistryRoot::loadFromXml(const std::vector<BYTE>& bytes)
{
    XmlReader reader;
    if (bytes.empty() || !reader.setBuffer(bytes.data(), bytes.size())) {
        LogPrintf(u"Registry: no XML to read");
        return false;
    }
    // The old content goes before parsing starts, so a document refused halfway does not bring it
    // back.
    for (const std::shared_ptr<RegistryKey>& hive : hives_)
        hive->clearChildren();
    // The reader keeps the root alive while it reads; a root that no shared pointer holds is
    // lent to it without ownership.
    std::shared_ptr<RegistryRoot> self = weak_from_this().lock();
    if (!self)
        self = std::shared_ptr<RegistryRoot>(std::shared_ptr<RegistryRoot>(), this);
    RegistryXmlReader handler(self);
    return reader.parse(handler);
}
