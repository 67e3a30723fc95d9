/*
 * Turns events of the installer into lines of the process log. Nearly all functions format their
 * line and write it directly or through the plain and framed helpers, and keep no state here. The
 * exception is the framed failure, which also hands its text to the failure reason.
 */
#include "source/kx/instlogic/engine/InstallTrace.h"

#include "platform/base/WinError.h"
#include "source/kx/core/model/entries/PayloadEntry.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Texts always go through "%s", so a path or header holding '%' is written as it is.
void traceCreated(const WCHAR* what, const CString& path, bool success, bool adminStub)
{
    // The suffix brings its own leading space, so the formats put nothing between path and suffix.
    // Only the failure line is framed.
    const WCHAR* where = adminStub ? u" in administrator stub" : u"";
    if (success)
        LogPrintf(u"Created %s %s%s", what, path.GetString(), where);
    else
        LogPrintf(u"********** Failed to create %s %s%s **********", what, path.GetString(), where);
}

}  // namespace

void traceLog(const CString& text)
{
    LogPrintf(u"%s", text.GetString());
}

void traceLogFramed(const CString& text)
{
    LogPrintf(u"********** %s **********", text.GetString());
}

void traceFailureFramed(const CString& text)
{
    traceLogFramed(text);
    keepFailureReason(text);
}

void traceApiFailure(const CString& apiName, std::uint32_t errorCode)
{
    // Printed unsigned, so a code with the top bit set does not turn negative: 0x80070005 appears
    // as 2147942405.
    LogPrintf(u"********** Error invoking %s. Error code is %u **********", apiName.GetString(), errorCode);
}

void traceLastApiError(const CString& apiName)
{
    // The error is read before anything is logged, as logging could change it. For the same reason
    // the caller must make no other system call between the failure and this one.
    traceApiFailure(apiName, GetLastError());
}

void logHttpResultError(const std::vector<std::uint8_t>& headers)
{
    if (headers.empty()) {
        traceLogFramed(u"parseForHttpResultOk returned empty headers");
        return;
    }
    traceLogFramed(u"Error during parseForHttpResultOk");
    // Two bytes make one character, low byte first: 0x4F 0x00 becomes "O". Halving the size drops
    // an odd last byte, so the index 2 * i + 1 stays inside the headers.
    std::u16string text(headers.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(headers[2 * i] | (headers[2 * i + 1] << 8));
    traceLog(CString(std::move(text)));
    // An empty frame closes the block, so the end of the raw text can be seen in the log.
    traceLogFramed(u"");
}

void traceFolderCreated(const CString& path, bool success, bool adminStub)
{
    traceCreated(u"folder", path, success, adminStub);
}

void traceFileCreated(const CString& path, bool success, bool adminStub)
{
    traceCreated(u"file", path, success, adminStub);
}

void traceWriteFailed()
{
    traceLogFramed(u"Failed writing to file");
}

void traceCloseFailed()
{
    traceLogFramed(u"Failed closing the file");
}

void traceDownloadStart(const CString& url)
{
    LogPrintf(u"<--- Starting downloading file at %s", url.GetString());
}

void traceDownloadResult(const CString& url, int result)
{
    LogPrintf(u"<--- Download of file at %s returned %d", url.GetString(), result);
}

void traceRestoreStart(const CString& backupPath)
{
    LogPrintf(u"<--- Starting restoring full backup %s", backupPath.GetString());
}

void traceRestoreFile(const CString& path)
{
    LogPrintf(u"Starting restoring full backup file %s", path.GetString());
}

void traceRestoreResult(const CString& path, bool success)
{
    if (success)
        LogPrintf(u"Restored file %s", path.GetString());
    else
        LogPrintf(u"********** Failed to restore %s **********", path.GetString());
}

// copyFeature writes this for each attempt, so a retried feature has several start lines, and one
// skipped after a failure has a last start line followed by the skipped line.
void traceFeatureStart(const PayloadEntry& feature)
{
    LogPrintf(u"<--- Starting installation of %s", feature.getEntryPath().GetString());
}

void traceFeatureEnd(const PayloadEntry& feature, bool success)
{
    LogPrintf(u"<--- Installation of %s %s", feature.getEntryPath().GetString(), success ? u"successfull" : u"failed!");
}

void traceFeatureSkipped(const PayloadEntry& feature)
{
    LogPrintf(u"<--- Installation of %s skipped", feature.getEntryPath().GetString());
}

void logCacheInfo(const CString& cacheType, const CString& downloadFolder)
{
    LogPrintf(u"Cache type: %s", cacheType.GetString());
    LogPrintf(u"Cache download folder: %s", downloadFolder.GetString());
}
