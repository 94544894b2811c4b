#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Render {

class CommandBufferPatcher_Dx9;

// Keeps recorded command buffers pointing at live device objects: patchers register the
// resources their buffers use, and when a resource finishes loading or reloading, every patcher
// registered under its key patches its buffer. Main thread only.
class CommandBufferPatchMgr : public Core::ReferencedObject {
public:
    // Listens to the load messages of the calling thread's queue.
    CommandBufferPatchMgr();
    ~CommandBufferPatchMgr() override;

    // Adds the entry (kind, patcher) under the key unless it is there already. Kinds are those of
    // the command buffer's patch lists. The patcher is not counted: it unregisters before it goes.
    void registerPatcher(std::uint32_t key, std::uint32_t kind, CommandBufferPatcher_Dx9* patcher);
    // Removes every entry of the patcher under every key.
    void unregister(const CommandBufferPatcher_Dx9* patcher);

    struct Entry {
        std::uint32_t kind;
        CommandBufferPatcher_Dx9* patcher;
    };
    // The entries under the key in registration order.
    std::vector<Entry> entries(std::uint32_t key) const;

private:
    void onResourceLoaded(const Core::Message& message);

    std::map<std::uint32_t, std::vector<Entry>> m_entries;
    Core::MessageQueue::ConnectionRef m_loadConnection;
};

} // namespace Render
