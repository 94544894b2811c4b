/*
 * Ends a request early only while it is still running, and raises the error for a state no step
 * knows.
 */
#include "services/integration/Saves/Request.h"

#include "core/Report.h"

namespace Integration {

void Request::cancel()
{
    if (m_result == kResultRunning) {
        finish(kResultCancelled);
    }
}

void Request::unknownState(const char* sourceFile, int line, const char* function)
{
    Core::raiseError(kErrorCode, sourceFile, line, function, "Should not happen!");
}

} // namespace Integration
