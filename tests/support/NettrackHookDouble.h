#pragma once
// A tracking library for the tests: linked into the test program, so it is already loaded when
// allocation tracking looks for it. It records every call to its entry points.
#include <cstddef>
#include <cstdint>

struct NettrackHookCall {
    char kind; // 'a' allocation, 'r' release
    const void* block;
    std::size_t size;
    std::uint32_t context;
    char info[64];
};

extern "C" {
void nettrack_setcontext(std::uint32_t context);
void nettrack_setinfo(const char* info);
void nettrack_alloc(const void* block, std::size_t size);
void nettrack_free(const void* block);

std::size_t nettrack_double_call_count();
NettrackHookCall nettrack_double_call(std::size_t index);
void nettrack_double_reset();
}
