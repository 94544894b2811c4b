#include "platform/kit/MemorySystem.h"

#include "platform/kit/ScratchStack.h"

namespace kit {

MemorySystem::MemorySystem(MemoryAllocator& base)
    : m_base(base)
{
}

MemorySystem::~MemorySystem()
{
    // Scratch stacks hold chunks of the base allocator, which outlives the system; thread
    // heaps hold only blocks of the derived system, which has released them already.
    if (m_mainRouter && MemoryRouter::current() == &*m_mainRouter) {
        MemoryRouter::setCurrent(nullptr);
    }
    m_threads.clear();
}

MemoryRouter& MemorySystem::mainInit(const FrameInfo& frameInfo, int flags)
{
    m_frameInfo = frameInfo;
    m_mainRouter.emplace();
    MemoryRouter::setDefaultHeap(&sharedHeap());
    threadInit(*m_mainRouter, kMainThreadName, flags);
    return *m_mainRouter;
}

void MemorySystem::mainQuit(int flags)
{
    if (!m_mainRouter) {
        return;
    }
    if (MemoryRouter::current() == &*m_mainRouter) {
        MemoryRouter::setCurrent(nullptr);
    }
    threadQuit(*m_mainRouter, flags);
    {
        std::lock_guard lock(m_mutex);
        // Routers whose threads never quit may be gone with their threads: only their parts go.
        for (auto& entry : m_threads) {
            retireParts(entry.second, FlagAll);
        }
        m_threads.clear();
    }
    m_mainRouter.reset();
    MemoryRouter::setDefaultHeap(nullptr);
    quitShared();
}

void MemorySystem::threadInit(MemoryRouter& router, const char* name, int flags)
{
    std::lock_guard lock(m_mutex);
    ThreadParts& parts = m_threads[&router];
    if (!parts.ownHeap) {
        parts.ownHeap = makeThreadHeap();
    }
    MemoryAllocator& heap = parts.ownHeap ? *parts.ownHeap : sharedHeap();
    router.setName(name);
    if ((flags & FlagPersistent) != 0) {
        router.setAllocator(MemoryRouter::Slot::Heap, &heap);
        router.setAllocator(MemoryRouter::Slot::Debug, &debugHeap());
    }
    if ((flags & FlagTemporary) != 0) {
        // A stack the router does not hold belonged to a router whose thread ended without
        // quitting, at the same address.
        if (!parts.stack || router.allocator(MemoryRouter::Slot::Stack) != parts.stack.get()) {
            parts.stack = std::make_unique<ScratchStack>(m_base, m_frameInfo.scratchChunkSize);
        }
        router.setAllocator(MemoryRouter::Slot::Stack, parts.stack.get());
        router.setAllocator(MemoryRouter::Slot::Temp, &heap);
    }
    parts.flags |= flags & FlagAll;
}

void MemorySystem::threadQuit(MemoryRouter& router, int flags)
{
    std::lock_guard lock(m_mutex);
    auto it = m_threads.find(&router);
    if (it == m_threads.end()) {
        return;
    }
    ThreadParts& parts = it->second;
    if ((flags & parts.flags & FlagTemporary) != 0) {
        router.setAllocator(MemoryRouter::Slot::Stack, nullptr);
        router.setAllocator(MemoryRouter::Slot::Temp, nullptr);
    }
    if ((flags & parts.flags & FlagPersistent) != 0) {
        router.setAllocator(MemoryRouter::Slot::Heap, nullptr);
        router.setAllocator(MemoryRouter::Slot::Debug, nullptr);
    }
    retireParts(parts, flags);
    if (parts.flags == 0) {
        m_threads.erase(it);
    }
}

void MemorySystem::retireParts(ThreadParts& parts, int flags)
{
    if ((flags & parts.flags & FlagTemporary) != 0) {
        parts.stack.reset();
    }
    parts.flags &= ~flags;
    if (parts.flags == 0 && parts.ownHeap) {
        retireThreadHeap(*parts.ownHeap);
        parts.ownHeap.reset();
    }
}

} // namespace kit
