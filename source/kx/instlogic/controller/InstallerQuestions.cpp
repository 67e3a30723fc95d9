#include "source/kx/instlogic/controller/InstallerQuestions.h"

#include "source/kx/instlogic/engine/InstallTrace.h"

void InstallerQuestions::showMessage(const CString& text, int kind)
{
    if (kind == kError)
        traceLogFramed(text);
    else
        traceLog(text);
}
