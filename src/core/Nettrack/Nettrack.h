#pragma once
#include "core/Nettrack/NettrackSettings.h"

#include <cstddef>
#include <cstdint>

namespace Core {

class NettrackClient;

// The four tracker entry points, replaced as a set. A tracking library takes over by exporting
// them as C functions named "nettrack_setcontext", "nettrack_setinfo", "nettrack_alloc" and
// "nettrack_free" with these signatures.
struct NettrackEntryPoints {
    void (*setContext)(std::uint32_t context);
    void (*setInfo)(const char* info);
    void (*allocation)(const void* block, std::size_t size);
    void (*release)(const void* block);
};

// Allocation tracking ("-nettrack"): every allocation and release reported here goes to the
// allocation tracker. Callers label allocations by setting the calling thread's context and
// info around them and resetting them to 0 and null afterwards.
class Nettrack {
public:
    // Takes the entry points of a tracking library already loaded under the settings' module
    // name, or the built-in network client's; starts recording with an empty buffer.
    static void initialise(const NettrackSettings& settings = {});
    // Stops recording (records not yet sent are dropped), closes the tracker connection and
    // restores the built-in entry points. Call it when no other thread reports any more.
    static void shutdown();
    static bool isInitialised();

    static void setContext(std::uint32_t context);
    static void setInfo(const char* info);
    static void allocation(const void* block, std::size_t size);
    static void release(const void* block);

    static NettrackEntryPoints entryPoints();
    static NettrackEntryPoints builtInEntryPoints();
    static NettrackClient& builtInClient();
};

} // namespace Core
