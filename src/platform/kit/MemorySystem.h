#pragma once
#include "platform/kit/MemoryAllocator.h"
#include "platform/kit/MemoryRouter.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kit {

class ScratchStack;

// The memory system: builds the routers of the threads over one base allocator. It is set up
// for the main thread (which gets the system's own router), fills and empties the router of
// every other thread, and is quit on the main thread after every other thread has quit.
// Blocks may be freed on any thread that has a router of the same system (or none).
class MemorySystem {
public:
    // Which parts of a router an init or quit covers.
    enum Flags : int {
        FlagPersistent = 1, // heap and debug allocators
        FlagTemporary = 2,  // scratch stack and temporary allocator
        FlagAll = FlagPersistent | FlagTemporary,
    };

    // The frame description: sizes of the per-thread working memory.
    struct FrameInfo {
        static constexpr std::size_t kDefaultScratchChunkSize = 204800;
        static constexpr std::size_t kDefaultFrameBufferSize = 6291456;
        std::size_t scratchChunkSize = kDefaultScratchChunkSize; // a scratch stack grows by this much
        std::size_t frameBufferSize = kDefaultFrameBufferSize;   // kept for callers; nothing here uses it
    };

    static constexpr const char* kMainThreadName = "main";

    explicit MemorySystem(MemoryAllocator& base);
    MemorySystem(const MemorySystem&) = delete;
    MemorySystem& operator=(const MemorySystem&) = delete;
    // Call mainQuit first; what a system still holds then goes back to the base allocator.
    virtual ~MemorySystem();

    // Sets the system up and fills the main thread's router, which the system owns.
    MemoryRouter& mainInit(const FrameInfo& frameInfo, int flags);
    // Quits the main router and the system: checks (where the system checks) and frees
    // everything it holds. Routers of other threads must have quit before.
    void mainQuit(int flags);
    // Fills the parts of a thread's router that the flags name.
    void threadInit(MemoryRouter& router, const char* name, int flags);
    // Empties those parts again; a router left without parts is forgotten.
    void threadQuit(MemoryRouter& router, int flags);

    bool running() const { return m_mainRouter.has_value(); }
    MemoryRouter* mainRouter() { return m_mainRouter ? &*m_mainRouter : nullptr; }
    MemoryAllocator& baseAllocator() const { return m_base; }
    const FrameInfo& frameInfo() const { return m_frameInfo; }

protected:
    // The heap of threads without one of their own and of threads without a router; safe
    // from any thread.
    virtual MemoryAllocator& sharedHeap() = 0;
    // Every router's debug allocator; safe from any thread.
    virtual MemoryAllocator& debugHeap() { return sharedHeap(); }
    // A heap for one thread (also its temporary allocator), or null to use the shared heap.
    virtual std::unique_ptr<MemoryAllocator> makeThreadHeap() { return nullptr; }
    // Hands back what a thread heap holds before it is destroyed.
    virtual void retireThreadHeap(MemoryAllocator&) {}
    // Last step of mainQuit, after every router is gone.
    virtual void quitShared() {}

private:
    struct ThreadParts {
        std::unique_ptr<MemoryAllocator> ownHeap;
        std::unique_ptr<ScratchStack> stack;
        int flags = 0;
    };

    void retireParts(ThreadParts& parts, int flags);

    MemoryAllocator& m_base;
    FrameInfo m_frameInfo;
    std::optional<MemoryRouter> m_mainRouter;
    std::mutex m_mutex;
    std::unordered_map<MemoryRouter*, ThreadParts> m_threads;
};

} // namespace kit
