// The stage every folder and file of a feature passes on its way to the device file target: it
// honours pauses and cancellation, records what is written for the installed log, reports
// progress, clears files in the way on desktop targets, writes the "lng.ini" files of language
// features and fills files that name a source file of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/instlogic/archive/PackageTarget.h"

class CopyRegistrationHook;
class CopyStageHost;
class DeviceFileTarget;
class Feature;
class InstalledItemsRecorder;
class HalInterface;
class LanguageTemplate;

// Item flags the stage reads.
constexpr std::uint32_t FOLDER_ENTRY_CLEAN = 0x4;

class CopyStage : public PackageTarget {
public:
    // Makes the feature the recorder's current one and prepares its language files. The target,
    // host, recorder and registrar are not owned; recorder and registrar may be absent.
    CopyStage(DeviceFileTarget& target, CopyStageHost& host, InstalledItemsRecorder* recorder,
              CopyRegistrationHook* registrar, const std::shared_ptr<Feature>& feature, bool fromPayload);
    ~CopyStage() override;
    CopyStage(const CopyStage&) = delete;
    CopyStage& operator=(const CopyStage&) = delete;

    bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) override;
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override;
    // False, with the file closed, once the run is cancelled.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    bool endFile() override;

    // The user chose to abort at a files-in-use question.
    bool isAbortedByUser() const { return abortedByUser_; }
    // The last access test on a file in the way allowed writing.
    bool isTargetWritable() const { return targetWritable_; }

private:
    void prepareLanguageFolder(const LanguageTemplate& language);
    bool writeLanguageIni(CString iniPath, const CString* languageFile);
    bool fillFromSource(const CString& source, bool besideProgram);
    void cleanFolder(const CString& path);
    bool isInstalledFileName(const CString& name) const;
    // False when the file in the way stays and the copy is to stop.
    bool clearExistingFile(const CString& path);
    enum class DeleteOutcome { Deleted, Held, Stop };
    DeleteOutcome deleteWithRightsCheck(const CString& path);
    bool isDesktopDevice() const;
    void addFileRecord(const CString& path, std::uint32_t flags);

    DeviceFileTarget& target_;
    CopyStageHost& host_;
    InstalledItemsRecorder* recorder_;
    CopyRegistrationHook* registrar_;
    std::shared_ptr<HalInterface> halIn_;
    std::shared_ptr<HalInterface> halOut_;
    std::shared_ptr<HalInterface> halOutAdmin_;
    CString path_;
    bool fromPayload_;
    bool languageIni_ = false;
    std::uint64_t fileBytes_ = 0;
    bool abortedByUser_ = false;
    bool targetWritable_ = true;
    bool elevated_;
};
