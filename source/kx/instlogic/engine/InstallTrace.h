// The installer's own course in the process log: plain lines for progress, lines framed with
// "**********" for errors, and "<--- " marker lines for the start and end of downloads and
// restores. The archive, packages, downloads, backups and the installation write through these.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class PayloadEntry;

void traceLog(const CString& text);
// "********** <text> **********"
void traceLogFramed(const CString& text);
// traceLogFramed, and the text becomes the run's failure reason unless it has one already.
void traceFailureFramed(const CString& text);
// Framed "Error invoking <api>. Error code is <code>", the code in unsigned decimal.
void traceApiFailure(const CString& apiName, std::uint32_t errorCode);
// traceApiFailure with the calling thread's last error.
void traceLastApiError(const CString& apiName);
// The raw response headers of a request that did not answer "OK": the headers read as UTF-16 text
// between two framed lines, or one framed line when there are none.
void logHttpResultError(const std::vector<std::uint8_t>& headers);

// "Created folder <path>" or framed "Failed to create folder <path>"; with adminStub the text
// " in administrator stub" follows the path. traceFileCreated likewise with "file".
void traceFolderCreated(const CString& path, bool success, bool adminStub);
void traceFileCreated(const CString& path, bool success, bool adminStub);
void traceWriteFailed();
void traceCloseFailed();

void traceDownloadStart(const CString& url);
void traceDownloadResult(const CString& url, int result);

void traceRestoreStart(const CString& backupPath);
void traceRestoreFile(const CString& path);
void traceRestoreResult(const CString& path, bool success);

// "<--- Starting installation of <entry path>", and its end: "<--- Installation of <entry path>"
// followed by " successfull", " failed!" or " skipped".
void traceFeatureStart(const PayloadEntry& feature);
void traceFeatureEnd(const PayloadEntry& feature, bool success);
void traceFeatureSkipped(const PayloadEntry& feature);

// "Cache type: <type>", then "Cache download folder: <folder>", the cache's download folder.
void logCacheInfo(const CString& cacheType, const CString& downloadFolder);
