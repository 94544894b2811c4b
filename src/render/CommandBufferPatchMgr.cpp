/*
 * Maps resource keys to the patchers whose command buffers use them, and calls those patchers when
 * a load-done message arrives for a key. Patchers are held as bare pointers, so the registry
 * depends on each one unregistering before it is destroyed. Patching can change the registry while
 * a message is being handled, which shapes how the handler walks it.
 */
#include "render/CommandBufferPatchMgr.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/CommandBufferPatcher_Dx9.h"

#include <algorithm>

namespace Render {

CommandBufferPatchMgr::CommandBufferPatchMgr()
{
    // On a thread without a queue the registry still works, but no load message reaches it.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadConnection =
            queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &CommandBufferPatchMgr::onResourceLoaded);
    }
}

CommandBufferPatchMgr::~CommandBufferPatchMgr() { m_loadConnection.reset(); }

void CommandBufferPatchMgr::registerPatcher(std::uint32_t key, std::uint32_t kind, CommandBufferPatcher_Dx9* patcher)
{
    if (patcher == nullptr) {
        return;
    }
    std::vector<Entry>& list = m_entries[key];
    // One patcher may stand under a key several times with different kinds; only an exact repeat
    // is dropped, so a load patches each pair once.
    const bool known = std::any_of(list.begin(), list.end(), [&](const Entry& entry) {
        return entry.kind == kind && entry.patcher == patcher;
    });
    if (!known) {
        list.push_back({kind, patcher});
    }
}

void CommandBufferPatchMgr::unregister(const CommandBufferPatcher_Dx9* patcher)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        std::erase_if(it->second, [patcher](const Entry& entry) { return entry.patcher == patcher; });
        // Keys left without entries are removed, and erase returns the next valid iterator, which
        // keeps the loop going.
        it = it->second.empty() ? m_entries.erase(it) : std::next(it);
    }
}

std::vector<CommandBufferPatchMgr::Entry> CommandBufferPatchMgr::entries(std::uint32_t key) const
{
    const auto it = m_entries.find(key);
    return it != m_entries.end() ? it->second : std::vector<Entry>();
}

void CommandBufferPatchMgr::onResourceLoaded(const Core::Message& message)
{
    const std::uint32_t key = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message).resourceId();
    // A copy: patching may make resources whose creation changes the registrations.
    for (const Entry& entry : entries(key)) {
        // Looked up afresh for each entry, because an earlier patch may have removed the key or
        // destroyed this patcher, leaving the copied pointer dangling.
        const auto it = m_entries.find(key);
        const bool stillThere = it != m_entries.end() && std::any_of(it->second.begin(), it->second.end(),
                                                                        [&](const Entry& live) {
                                                                            return live.kind == entry.kind &&
                                                                                   live.patcher == entry.patcher;
                                                                        });
        if (stillThere) {
            entry.patcher->patch(key, entry.kind);
        }
    }
}

} // namespace Render
