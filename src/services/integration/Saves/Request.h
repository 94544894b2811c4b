#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Integration {

// A piece of save-game work that the caller polls, one step per call, so that compressing,
// scrambling and file work are spread over frames.
class Request : public Core::ReferencedObject {
public:
    enum Result : std::int32_t {
        kResultDone = 0,
        kResultRunning = 1,
        kResultFailed = 2,
        kResultForeign = 3, // the file's signature is not a save's
        kResultCancelled = 5,
    };
    // Every request's steps run in states 0 to 2 and end in this one.
    static constexpr std::int32_t kStateFinished = 3;
    // Site code of the report of a state no step knows.
    static constexpr std::uint32_t kErrorCode = 30004;

    virtual std::int32_t getResult() const { return m_result; }
    // Ends a running request with result 5.
    virtual void cancel();
    // One step; true while more steps are needed.
    virtual bool doWork() = 0;

    std::int32_t state() const { return m_state; }

protected:
    void finish(std::int32_t result)
    {
        m_state = kStateFinished;
        m_result = result;
    }
    // The fatal report of a state outside 0 to 3, naming the request's source.
    [[noreturn]] static void unknownState(const char* sourceFile, int line, const char* function);

    std::int32_t m_result = kResultRunning;
    std::int32_t m_state = 0;
};

} // namespace Integration
