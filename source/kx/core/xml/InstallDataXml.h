// Reading and writing the project description "data.xml".
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"
#include "source/kx/core/model/project/InstallData.h"

// False for an empty buffer (the project untouched) and for a document the reader refuses, with
// the reason logged; what was read before the failure stays in the project. The sub-features of
// the project's "Feature" node are dropped first. On success `includes`, when given, holds the
// texts of the "IncludeFile" elements.
bool LoadInstallDataXml(InstallData& project, const std::vector<BYTE>& bytes, std::vector<CString>* includes);

// The whole document into `bytes`. The short form leaves out the features' content and
// components; the full form sorts every content tree in place before writing it.
void WriteInstallDataXml(const InstallData& project, std::vector<BYTE>& bytes, bool shortForm);
