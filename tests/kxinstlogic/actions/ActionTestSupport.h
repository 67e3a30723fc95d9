// A device with a payload of custom-action and redistributable packages, and a controller over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/PackageTestSupport.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"

// UTF-16LE bytes of an ASCII text, as projects ship their scripts.
inline std::string utf16Bytes(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// One package: a top-level folder <TARGETDIR> holding the files given (name, bytes).
inline std::string packageOf(const std::vector<std::pair<std::u16string, std::string>>& files)
{
    StreamWriter writer;
    writer.folder(u"<TARGETDIR>", static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, bytes] : files)
        writer.file(name, bytes);
    return writer.finish();
}

class ActionDevice : public ArchiveDevice {
public:
    ActionDevice()
    {
        mkdir("Temp");
        mkdir("Out");
    }

    // Writes "\setup.kxres" with the entries and opens it as the run's payload.
    void openPayload(const std::vector<TestEntry>& entries)
    {
        writeArchive("setup.kxres", entries);
        int error = 0;
        ASSERT_TRUE(archive->open(u"\\setup.kxres", error));
        controller.setPayloadArchive(archive);
    }

    std::shared_ptr<InstallData> project() const { return controller.getInstallData(); }

    std::shared_ptr<PayloadArchive> archive = std::make_shared<PayloadArchive>(hal);
    InstallerController controller {hal, hal};
};
