// A device with data to back up: a settings file, a controller over the device and a question
// interface that answers the existing-data question as the test says and counts its calls.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/backup/FullBackupRestore.h"
#include "source/kx/instlogic/backup/FullBackupWriter.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "zelutils/fs/TestDevice.h"

class AnsweringQuestions : public SilentInstallerQuestions {
public:
    explicit AnsweringQuestions(InstallerController* owner) : SilentInstallerQuestions(owner) { }

    int askFileExists(const CString& path, bool& applyToAll) override
    {
        asked.push_back(path);
        applyToAll = applyAll;
        return answer;
    }

    int answer = kFileSkip;
    bool applyAll = false;
    std::vector<CString> asked;
};

inline std::string randomText(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(generator());
    return text;
}

class BackupDevice : public TestDevice {
public:
    BackupDevice() : TestDevice("kx-backup") { }

    // A controller whose backup reads `settings` (written to "\Setup\backup.xml") and writes
    // "\Backups\full.7z".
    std::unique_ptr<InstallerController> controller(const std::string& settings = {})
    {
        auto made = std::make_unique<InstallerController>(hal, hal);
        auto answering = std::make_shared<AnsweringQuestions>(made.get());
        questions = answering;
        made->setQuestions(answering);
        made->getInstallData()->getProperties().setProgramVersion(u"2.1.0");
        if (!settings.empty())
            write(u"\\Setup\\backup.xml", settings);
        made->setBackupPaths(u"\\Setup\\backup.xml", kArchive);
        makeFolder(u"\\Backups");
        return made;
    }

    int backup(InstallerController& controller)
    {
        FullBackupWriter writer(controller);
        return writer.run(nullptr);
    }

    static constexpr const char16_t* kArchive = u"\\Backups\\full.7z";
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    std::shared_ptr<AnsweringQuestions> questions;
};
