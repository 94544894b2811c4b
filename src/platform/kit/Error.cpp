/*
 * Holds the process-wide error handler and passes raised messages to it, with a fallback for when
 * none is installed.
 */
#include "platform/kit/Error.h"

#include "platform/os/Fatal.h"

#include <string>

namespace kit {

namespace {
std::unique_ptr<Error>& handlerSlot()
{
    // Built on first use, so a message raised during static initialisation finds a valid, empty
    // slot.
    static std::unique_ptr<Error> handler;
    return handler;
}
} // namespace

Error* Error::instance() { return handlerSlot().get(); }

void Error::replaceInstance(std::unique_ptr<Error> handler) { handlerSlot() = std::move(handler); }

int raise(int kind, std::uint32_t id, const char* description, const char* file, int line)
{
    if (Error* handler = Error::instance()) {
        return handler->message(kind, id, description, file, line);
    }
    // Any other kind, even an unknown value, ends the process below.
    if (kind == Error::Report || kind == Error::Warning || kind == Error::Assert) {
        return 0;
    }
    std::string text = std::string(file ? file : "") + "(" + std::to_string(line) + "): " +
                       (description ? description : "") + "\n";
    os::showFatalMessage("Internal Error", text);
    os::exitProcess(os::kFatalExitCode);
}

} // namespace kit
