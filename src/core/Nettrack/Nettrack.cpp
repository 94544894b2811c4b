/*
 * Routes each tracking call through four atomic function pointers, which lead either to the
 * built-in client or to a loaded tracking library. Initialise and shutdown swap the pointers under
 * one lock, while reporting threads load them without it. On the built-in path, context and info
 * wait in thread-local variables until an allocation call passes them to the client with the
 * address and size. A release travels the same path as an allocation of size 0.
 */
#include "core/Nettrack/Nettrack.h"

#include "core/Nettrack/NettrackClient.h"
#include "core/Nettrack/NettrackSocketLink.h"
#include "platform/os/LoadedModule.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace Core {

namespace {

thread_local std::uint32_t t_context = 0;
// Only the pointer is kept, so the text must stay valid until the thread sets another or null; the
// client copies it at each record.
thread_local const char* t_info = nullptr;

void builtInSetContext(std::uint32_t context) { t_context = context; }

void builtInSetInfo(const char* info) { t_info = info; }

void builtInAllocation(const void* block, std::size_t size)
{
    // The tracker's record holds a 32-bit address and size: the address's low half is sent, a
    // larger size is capped so that it never reads as a release.
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
    // A plain cast would turn a size of 0x100000000 into 0, the value that marks a release.
    const auto size32 = static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
    Nettrack::builtInClient().record(address, size32, t_context, t_info);
}

// Declared ahead because the slots below take its address, while its body needs the slots.
void builtInRelease(const void* block);

struct EntryPointSlots {
    std::atomic<void (*)(std::uint32_t)> setContext{&builtInSetContext};
    std::atomic<void (*)(const char*)> setInfo{&builtInSetInfo};
    std::atomic<void (*)(const void*, std::size_t)> allocation{&builtInAllocation};
    std::atomic<void (*)(const void*)> release{&builtInRelease};

    void store(const NettrackEntryPoints& points)
    {
        setContext.store(points.setContext, std::memory_order_release);
        setInfo.store(points.setInfo, std::memory_order_release);
        allocation.store(points.allocation, std::memory_order_release);
        release.store(points.release, std::memory_order_release);
    }
};

// The initialisers are constant expressions, so the slots already hold the built-in functions
// before any dynamic initialiser allocates.
EntryPointSlots g_entryPoints;

void builtInRelease(const void* block)
{
    if (block != nullptr) {
        // Goes through the slot rather than calling builtInAllocation, so a saved pointer to this
        // function reports to whichever allocation entry is current.
        g_entryPoints.allocation.load(std::memory_order_acquire)(block, 0);
    }
}

// Serialises initialise and shutdown; recording has its own lock in the client.
std::mutex g_lifecycleLock;
// Set before the module's pointers are stored and cleared only after the built-in ones are back.
std::optional<os::LoadedModule> g_hookModule;
std::atomic<bool> g_initialised{false};

std::optional<NettrackEntryPoints> entryPointsOf(const os::LoadedModule& module)
{
    const NettrackEntryPoints points{
        reinterpret_cast<void (*)(std::uint32_t)>(module.symbol("nettrack_setcontext")),
        reinterpret_cast<void (*)(const char*)>(module.symbol("nettrack_setinfo")),
        reinterpret_cast<void (*)(const void*, std::size_t)>(module.symbol("nettrack_alloc")),
        reinterpret_cast<void (*)(const void*)>(module.symbol("nettrack_free"))};
    // Only a complete set replaces the built-in one.
    if (points.setContext == nullptr || points.setInfo == nullptr || points.allocation == nullptr ||
        points.release == nullptr) {
        // With three of the four symbols exported, the result is empty and initialise leaves the
        // built-in set in place.
        return std::nullopt;
    }
    return points;
}

} // namespace

void Nettrack::initialise(const NettrackSettings& settings)
{
    const std::lock_guard guard(g_lifecycleLock);
    // The built-in pointers go in first, so no entry point leads into the previous module when it
    // is let go, and they simply stay if no usable module is found below.
    g_entryPoints.store(builtInEntryPoints());
    g_hookModule.reset();
    if (std::optional<os::LoadedModule> module = os::LoadedModule::find(settings.hookModule.c_str())) {
        if (const std::optional<NettrackEntryPoints> points = entryPointsOf(*module)) {
            g_hookModule = std::move(module);
            g_entryPoints.store(*points);
        }
    }
    // The client starts even when a library has taken over. Creating the link contacts nobody; the
    // search for a tracker waits until enough records have gathered.
    builtInClient().start(std::make_unique<NettrackSocketLink>(settings));
    g_initialised.store(true, std::memory_order_release);
}

void Nettrack::shutdown()
{
    const std::lock_guard guard(g_lifecycleLock);
    g_initialised.store(false, std::memory_order_release);
    // Records that still reach the client after this are ignored, because it checks its started
    // flag.
    builtInClient().stop();
    g_entryPoints.store(builtInEntryPoints());
    g_hookModule.reset();
}

bool Nettrack::isInitialised() { return g_initialised.load(std::memory_order_acquire); }

void Nettrack::setContext(std::uint32_t context) { g_entryPoints.setContext.load(std::memory_order_acquire)(context); }

void Nettrack::setInfo(const char* info) { g_entryPoints.setInfo.load(std::memory_order_acquire)(info); }

void Nettrack::allocation(const void* block, std::size_t size)
{
    g_entryPoints.allocation.load(std::memory_order_acquire)(block, size);
}

void Nettrack::release(const void* block) { g_entryPoints.release.load(std::memory_order_acquire)(block); }

NettrackEntryPoints Nettrack::entryPoints()
{
    return {g_entryPoints.setContext.load(std::memory_order_acquire), g_entryPoints.setInfo.load(std::memory_order_acquire),
            g_entryPoints.allocation.load(std::memory_order_acquire), g_entryPoints.release.load(std::memory_order_acquire)};
}

NettrackEntryPoints Nettrack::builtInEntryPoints()
{
    return {&builtInSetContext, &builtInSetInfo, &builtInAllocation, &builtInRelease};
}

NettrackClient& Nettrack::builtInClient()
{
    // Built on first use, so the client exists however early the first allocation is reported.
    static NettrackClient client;
    return client;
}

} // namespace Core
