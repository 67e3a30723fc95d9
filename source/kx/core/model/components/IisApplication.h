// An IIS application of a web site: carried with the feature; custom actions set it up.
#pragma once

#include <memory>

#include "platform/base/CString.h"

class IisApplication : public std::enable_shared_from_this<IisApplication> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getSourcePath() const { return sourcePath_; }
    void setSourcePath(const CString& path) { sourcePath_ = path; }
    // Name of the application pool it runs in.
    const CString& getAppPool() const { return appPool_; }
    void setAppPool(const CString& pool) { appPool_ = pool; }

private:
    CString name_;
    CString sourcePath_ = u"<TARGETDIR>";
    CString appPool_;
};
