#pragma once
// Marks memory that the pools keep (free blocks, unused slab and chunk space, the slack of a
// block beyond what was asked for) as out of bounds for AddressSanitizer, so that a read after
// free or past the end of a pooled block is reported as it would be for the C allocator. Does
// nothing in other builds.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KIT_POISON_POOLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_POISON_POOLS 1
#endif
#endif

#if defined(KIT_POISON_POOLS)
#include <sanitizer/asan_interface.h>
#endif

namespace kit::pool {

inline constexpr bool kPoisons =
#if defined(KIT_POISON_POOLS)
    true;
#else
    false;
#endif

// The bytes are the pool's: any access from outside is reported.
inline void hide([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n)
{
#if defined(KIT_POISON_POOLS)
    __asan_poison_memory_region(p, n);
#endif
}

// The bytes are handed out.
inline void show([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n)
{
#if defined(KIT_POISON_POOLS)
    __asan_unpoison_memory_region(p, n);
#endif
}

// Whether an access to the byte would be reported.
inline bool isHidden([[maybe_unused]] const void* p)
{
#if defined(KIT_POISON_POOLS)
    return __asan_address_is_poisoned(p) != 0;
#else
    return false;
#endif
}

} // namespace kit::pool
