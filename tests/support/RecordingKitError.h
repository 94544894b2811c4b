/*
 * Messages raised through the installed kit error instance are stored in a handler, and tests read
 * them back as copies or clear them. The handler is handed over to kit::Error and only a raw
 * pointer is kept here, so the instance must not be replaced by anyone else while this object is
 * in use. The handler's mutex lets one thread report while another reads.
 */
#pragma once
#include "platform/kit/Error.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Installs a kit error handler that records every message instead of acting on it, and
// takes it out again on destruction.
class RecordingKitError {
public:
    struct Message {
        int kind;
        std::uint32_t id;
        std::string text;
    };

    RecordingKitError()
    {
        auto handler = std::make_unique<Handler>();
        // Taken before the move, which leaves the unique_ptr empty.
        m_handler = handler.get();
        kit::Error::replaceInstance(std::move(handler));
    }
    ~RecordingKitError() { kit::Error::replaceInstance(nullptr); }
    RecordingKitError(const RecordingKitError&) = delete;
    RecordingKitError& operator=(const RecordingKitError&) = delete;

    std::vector<Message> messages() const
    {
        std::lock_guard lock(m_handler->mutex);
        return m_handler->messages;
    }
    std::vector<Message> messagesOfKind(int kind) const
    {
        std::vector<Message> out;
        // Loops over the copy messages() returns, so the lock is not held while filtering.
        for (const Message& m : messages()) {
            if (m.kind == kind) {
                out.push_back(m);
            }
        }
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_handler->mutex);
        m_handler->messages.clear();
    }

private:
    struct Handler : kit::Error {
        int message(int kind, std::uint32_t id, const char* description, const char*, int) override
        {
            std::lock_guard lock(mutex);
            messages.push_back({kind, id, description ? description : ""});
            return 0;
        }
        mutable std::mutex mutex;
        std::vector<Message> messages;
    };

    Handler* m_handler;
};

} // namespace testsupport
