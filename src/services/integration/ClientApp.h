#pragma once
#include <cstdint>
#include <memory>

namespace Integration {

struct ProcessCallbackBase;

// The client's lobby object as the lobby processes see it: it hears every result and the end
// of every process.
class ClientApp {
public:
    virtual ~ClientApp() = default;

    // A process's result code with its request; true when the client holds on to the request
    // (the process then waits until the client sets its status to ProcessCallbackBase::kClientDone).
    virtual bool onProcessResult(int kind, std::uint32_t code, const std::shared_ptr<ProcessCallbackBase>& request) = 0;
    virtual void onProcessEnded(int kind, bool cancelled) = 0;
};

} // namespace Integration
