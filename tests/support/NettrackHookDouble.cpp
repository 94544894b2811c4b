/*
 * Allocations and releases from every thread go into one list behind a lock, which the count,
 * fetch and reset functions share. The context and info a thread set beforehand are kept per
 * thread and stamped on each entry it adds.
 */
#include "NettrackHookDouble.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<NettrackHookCall> g_calls;
thread_local std::uint32_t t_context = 0;
thread_local const char* t_info = nullptr;

void append(char kind, const void* block, std::size_t size)
{
    NettrackHookCall call{kind, block, size, t_context, {}};
    if (t_info != nullptr) {
        // The braces above zero the whole array and at most 63 characters are copied, so the text
        // stays terminated when cut.
        std::strncpy(call.info, t_info, sizeof(call.info) - 1);
    }
    const std::lock_guard guard(g_lock);
    g_calls.push_back(call);
}

} // namespace

extern "C" {

void nettrack_setcontext(std::uint32_t context) { t_context = context; }

void nettrack_setinfo(const char* info) { t_info = info; }

void nettrack_alloc(const void* block, std::size_t size) { append('a', block, size); }

void nettrack_free(const void* block) { append('r', block, 0); }

std::size_t nettrack_double_call_count()
{
    const std::lock_guard guard(g_lock);
    return g_calls.size();
}

NettrackHookCall nettrack_double_call(std::size_t index)
{
    const std::lock_guard guard(g_lock);
    return g_calls.at(index);
}

void nettrack_double_reset()
{
    const std::lock_guard guard(g_lock);
    g_calls.clear();
}
}
