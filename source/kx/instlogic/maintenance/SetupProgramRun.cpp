/*
 * Launches a process and polls its handle in steps, so that a cancelled progress is noticed
 * between two waits. After a successful start each way out of the loop closes both handles, which
 * does not end the process itself.
 */
#include "source/kx/instlogic/maintenance/SetupProgramRun.h"

#include "platform/os/process/HandleApi.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"

int runSetupProgram(HalInterface& hal, const CString& program, const CString& commandLine, OperationProgress* progress,
                    DWORD waitStepMs)
{
    PROCESS_INFORMATION info {};
    if (!hal.createProcess(program, commandLine, 0, info))
        return MaintenanceOperation::kFailed;
    int result = MaintenanceOperation::kDone;
    for (;;) {
        const DWORD waited = WaitForSingleObject(info.hProcess, waitStepMs);
        if (waited != WAIT_TIMEOUT) {
            // A program may really exit with 259, the value of STILL_ACTIVE. Its handle then stays
            // signalled, so the second wait does not time out and the loop ends.
            DWORD code = 0;
            // A process that reports itself still active after its handle was signalled is tested
            // once more without waiting.
            if (GetExitCodeProcess(info.hProcess, &code) && code == STILL_ACTIVE &&
                WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                continue;
            break;
        }
        if (progress && progress->isCancelled()) {
            result = MaintenanceOperation::kStopped;
            break;
        }
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}
