// A package the product needs that is installed before it (a CAB or a desktop setup), with the
// redistributables it depends on and those it replaces.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/model/entries/ScriptableEntry.h"

class Redistributable : public ScriptableEntry {
public:
    static std::shared_ptr<Redistributable> create() { return std::shared_ptr<Redistributable>(new Redistributable()); }

    PayloadEntryKind getEntryKind() const override { return PayloadEntryKind::Redistributable; }
    int getDependencyCount() const override { return static_cast<int>(dependencies_.size()); }
    CString getDependency(int index) const override { return dependencies_.at(static_cast<size_t>(index)); }
    int getSupersedeCount() const { return static_cast<int>(supersedes_.size()); }
    const CString& getSupersede(int index) const { return supersedes_.at(static_cast<size_t>(index)); }
    // The short name when it is not empty, else the display name.
    CString getShortDisplayName() const { return shortName_.IsEmpty() ? getDisplayName() : shortName_; }

    // Append a non-empty name; the new count.
    int addDependency(const CString& name);
    int addSupersede(const CString& name);

    const CString& getShortName() const { return shortName_; }
    void setShortName(const CString& name) { shortName_ = name; }
    bool isWebInstaller() const { return webInstaller_; }
    void setWebInstaller(bool web) { webInstaller_ = web; }

private:
    Redistributable() = default;

    std::vector<CString> dependencies_;
    std::vector<CString> supersedes_;
    CString shortName_;
    bool webInstaller_ = false;
};
