// What a download tells its owner, in this order: the announced length (when the answer has one),
// the start of the body, each piece of the body, and the end with a result code. Calls for one job
// never overlap and none follows its onFinished. The downloader holds none of its locks during
// them, so a listener may enqueue, cancel or cancel all.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class DownloadJob;

class DownloadListener {
public:
    // A "Content-Length:" header was found in the response.
    virtual void onContentLength(DownloadJob& job, std::uint64_t length) = 0;
    // The body is about to be read (after every successful request, with or without a length).
    virtual void onStart(DownloadJob& job) = 0;
    // A piece of the body; false aborts the job with DOWNLOAD_REFUSED.
    virtual bool onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes) = 0;
    // The job ended with a DownloadResult code. Setting retry makes the worker perform the same job
    // again at once (ignored for a cancelled job and once the downloader is cancelling everything).
    virtual void onFinished(DownloadJob& job, int code, bool& retry) = 0;

protected:
    ~DownloadListener() = default;  // never deleted through this interface
};
