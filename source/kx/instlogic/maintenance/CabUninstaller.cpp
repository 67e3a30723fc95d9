/*
 * Gives derived uninstallers the pieces of a removal: starting a tool, watching the device until a
 * file vanishes, and deleting the listed files. The constructor picks sample indices from the file
 * list, and the watch loop advances removedCount_ along those samples. That counter serves both as
 * the reported progress and as the sign of life that restarts the stall clock.
 */
#include "source/kx/instlogic/maintenance/CabUninstaller.h"

#include "platform/os/process/HandleApi.h"
#include "platform/os/system/SystemApi.h"

namespace {

constexpr std::size_t kAllSampledUpTo = 20;
constexpr DWORD kPollMs = 100;
constexpr int kPollsPerCheck = 30;   // the watched file is tested about every 3 s
constexpr int kChecksPerSample = 3;  // the sampled files about every 9 s
constexpr DWORD kStallLimitMs = 360000;
constexpr DWORD kSettleMs = 1000;  // the removal process is given this long to end after its signal

CString folderOfFirstProgram(const std::vector<CString>& files)
{
    // The first ".exe" decides alone: "\Apps\Demo\demo.exe" gives "\Apps\Demo\", while one without
    // a separator gives empty text and later programs are not tried.
    for (const CString& file : files) {
        if (file.GetLength() >= 4 && file.Right(4) == u".exe") {
            const std::size_t cut = file.str().find_last_of(u"\\/");
            return cut == std::u16string::npos ? CString() : file.Left(static_cast<int>(cut) + 1);
        }
    }
    return CString();
}

}  // namespace

std::vector<std::size_t> selectSampleFiles(std::size_t fileCount)
{
    std::vector<std::size_t> samples;
    if (fileCount <= kAllSampledUpTo) {
        for (std::size_t i = 0; i < fileCount; ++i)
            samples.push_back(i);
        return samples;
    }
    // The division rounds down: 100 files give step 5 and the indices 5 to 95, 19 samples; 39
    // files still give step 1 and 38 samples. Index 0 is not sampled on this branch.
    const std::size_t step = fileCount * 5 / 100;  // at least 1 above 20 files
    for (std::size_t i = step; i < fileCount; i += step)
        samples.push_back(i);
    return samples;
}

// The initializers depend on the member declaration order: programFolder_ reads the parameter
// before it is moved from, and samples_ is sized from the member files_ after the move.
CabUninstaller::CabUninstaller(std::shared_ptr<HalInterface> hal, const CString& provider, const CString& programName,
                               std::vector<CString> files)
    : hal_(std::move(hal)),
      provider_(provider),
      programName_(programName),
      programFolder_(folderOfFirstProgram(files)),
      files_(std::move(files)),
      samples_(selectSampleFiles(files_.size()))
{
}

bool CabUninstaller::waitForDevice(OperationProgress* progress)
{
    if (!hal_->needsReconnect(progress))
        return true;
    DeviceCode code = DeviceCode::None;
    if (hal_->getDeviceType(code, true) == DetectionResult::DeviceConnected)
        return true;
    // Without anybody to ask, nobody can reconnect the device either.
    while (progress && progress->askResume()) {
        // A failed reconnect asks again, so the loop ends only with a connection or a refusal.
        if (hal_->reconnect())
            return true;
    }
    return false;
}

bool CabUninstaller::startTool(const CString& program, const CString& commandLine)
{
    PROCESS_INFORMATION info {};
    if (!hal_->createProcess(program, commandLine, kToolProcessFlags, info))
        return false;
    // Closing the handles does not end the process; it runs on unobserved, which is why its
    // completion has to be read from the device's files.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// The watched file must exist before this is called: one already missing at the first test, after
// about 3 s, counts as a finished removal.
int CabUninstaller::monitorCabUninstall(OperationProgress* progress, const CString& watchedFile)
{
    DWORD progressStart = GetTickCount();
    DWORD best = 0;
    int polls = 0;
    int checks = 0;
    for (;;) {
        Sleep(kPollMs);
        // Cancelling is tested on every 100 ms poll, ahead of the slower device checks, so it
        // takes effect quickly.
        if (progress && progress->isCancelled())
            return kStopped;
        if (++polls < kPollsPerCheck)
            continue;
        polls = 0;
        if (!waitForDevice(progress))
            return kFailed;
        if (!hal_->exists(watchedFile, nullptr)) {
            Sleep(kSettleMs);
            return kDone;
        }
        if (++checks % kChecksPerSample == 0) {
            checkSampleFiles(progress);
            // Only a rise in the count restarts the clock. With an empty file list it cannot rise,
            // so the six minutes then limit the whole wait.
            if (removedCount_ > best) {
                best = removedCount_;
                progressStart = GetTickCount();
            }
        }
        // The unsigned subtraction stays right when the tick counter wraps around.
        if (GetTickCount() - progressStart >= kStallLimitMs)
            return kFailed;
    }
}

void CabUninstaller::checkSampleFiles(OperationProgress* progress)
{
    // Also covers an empty sample list, which would otherwise divide by zero in the percentage
    // below.
    if (removedCount_ >= samples_.size())
        return;
    CString tested;
    // Resumes at the first sample not yet seen gone and stops at the first that still exists, so a
    // later file that vanished early is counted only once those before it are gone. With 2 of 8
    // samples gone it reports 25 percent and names the third.
    for (std::size_t i = removedCount_; i < samples_.size(); ++i) {
        tested = files_[samples_[i]];
        if (hal_->exists(tested, nullptr))
            break;
        ++removedCount_;
    }
    if (progress)
        progress->reportProgress(tested, static_cast<DWORD>(removedCount_ * 100 / samples_.size()), 0);
}

void CabUninstaller::deleteListedFiles()
{
    // Results are ignored, so a file that cannot be deleted does not keep the rest from being
    // tried.
    for (const CString& file : files_)
        hal_->deleteFile(file);
}
