// Reading and writing the project description "data.xml".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"
#include "source/kx/core/model/project/InstallData.h"
#include "zellibs/zelutils/xml/XmlReader.h"

class InstallDataXmlHandler;

// False for an empty buffer (the project untouched) and for a document the reader refuses, with
// the reason logged; what was read before the failure stays in the project. The sub-features of
// the project's "Feature" node are dropped first. On success `includes`, when given, holds the
// texts of the "IncludeFile" elements.
bool LoadInstallDataXml(InstallData& project, const std::vector<BYTE>& bytes, std::vector<CString>* includes);

// The same for a document that comes in pieces (decoded from the payload as it is read), so that
// it is never held whole: a project of many thousands of files takes megabytes. Each piece in
// order, then `finish`, which answers as LoadInstallDataXml does; a refused piece ends the
// document, and what follows it is not read.
class InstallDataXmlReader {
public:
    explicit InstallDataXmlReader(InstallData& project);
    ~InstallDataXmlReader();
    InstallDataXmlReader(const InstallDataXmlReader&) = delete;
    InstallDataXmlReader& operator=(const InstallDataXmlReader&) = delete;

    bool feed(const BYTE* bytes, size_t count);
    bool finish(std::vector<CString>* includes);

private:
    InstallData& project_;
    std::unique_ptr<InstallDataXmlHandler> handler_;  // made with the first byte
    XmlReader reader_;
    bool refused_ = false;
};

// The whole document into `bytes`. The short form leaves out the features' content and
// components; the full form sorts every content tree in place before writing it.
void WriteInstallDataXml(const InstallData& project, std::vector<BYTE>& bytes, bool shortForm);
