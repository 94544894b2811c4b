/*
 * Wraps another allocator so that misuse of its blocks is noticed when they are freed or when
 * leaks are collected. Allocation writes guard bytes around the user's bytes and records the block
 * by its user address; freeing looks that record up, checks size and guards, and hands the whole
 * framed block back to the base. One mutex covers the records and counters, while messages are
 * raised and blocks returned to the base outside it.
 */
#include "platform/kit/CheckingAllocator.h"

#include "platform/kit/Error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kit {

namespace {

template <typename... Args>
std::string format(const char* fmt, Args... args)
{
    // Longer messages are cut to 255 characters; snprintf still terminates them.
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

} // namespace

CheckingAllocator::CheckingAllocator(MemoryAllocator& base)
    : m_base(base)
{
}

CheckingAllocator::~CheckingAllocator()
{
    // Takes no lock, so no other thread may still be using the allocator.
    for (const auto& [user, live] : m_live) {
        releaseRaw(const_cast<void*>(user), live.size);
    }
}

void* CheckingAllocator::blockAlloc(std::size_t numBytes)
{
    // Without this test the added 32 guard bytes could wrap a huge request round to a tiny block.
    if (numBytes > std::numeric_limits<std::size_t>::max() - 2 * kGuardSize) {
        outOfMemory(numBytes);
    }
    // A request for 100 bytes takes 132 from the base: guard at 0 to 15, user bytes at 16 to 115,
    // guard at 116 to 131.
    auto* raw = static_cast<unsigned char*>(blockAllocOrFail(m_base, numBytes + 2 * kGuardSize));
    std::memset(raw, kGuardByte, kGuardSize);
    std::memset(raw + kGuardSize + numBytes, kGuardByte, kGuardSize);
    void* user = raw + kGuardSize;

    std::lock_guard lock(m_mutex);
    m_live.emplace(user, Live{numBytes, ++m_serial});
    m_freed.erase(user);
    m_inUse += numBytes;
    m_peakInUse = std::max(m_peakInUse, m_inUse);
    return user;
}

void CheckingAllocator::blockFree(void* p, std::size_t numBytes)
{
    if (p == nullptr) {
        return;
    }
    std::vector<std::pair<std::uint32_t, std::string>> errors;
    std::size_t size = 0;
    bool release = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_live.find(p);
        if (it == m_live.end()) {
            if (m_freed.count(p) != 0) {
                errors.emplace_back(kDoubleFreeId, format("Double free of block %p (%zu bytes)", p, numBytes));
            } else {
                errors.emplace_back(kUnknownBlockId,
                                    format("Freeing block %p (%zu bytes) that was not allocated here", p, numBytes));
            }
        } else {
            const Live live = it->second;
            size = live.size;
            // A wrong size is reported, but the recorded one is used from here on, because it
            // locates the rear guard and is what the base must get back. One free can therefore
            // report both a mismatch and an overrun.
            if (numBytes != live.size) {
                errors.emplace_back(kSizeMismatchId,
                                    format("Block %p of allocation %llu freed with %zu bytes but allocated with %zu", p,
                                           static_cast<unsigned long long>(live.serial), numBytes, live.size));
            }
            bool front = false;
            if (!guardsIntact(static_cast<const unsigned char*>(p), live.size, front)) {
                errors.emplace_back(kOverrunId,
                                    format("Memory overrun %s block %p of allocation %llu (%zu bytes)",
                                           front ? "before" : "after", p,
                                           static_cast<unsigned long long>(live.serial), live.size));
            }
            // The record goes before the memory does: once the base has the block, another thread
            // may be given the same address and must be able to record it.
            m_live.erase(it);
            m_freed.insert(p);
            m_inUse -= live.size;
            release = true;
        }
    }
    // Reported outside the lock: an error handler may allocate.
    for (const auto& [id, text] : errors) {
        raise(Error::ErrorKind, id, text.c_str(), __FILE__, __LINE__);
    }
    if (release) {
        releaseRaw(p, size);
    }
}

MemoryAllocator::MemoryStatistics CheckingAllocator::memoryStatistics() const
{
    std::lock_guard lock(m_mutex);
    MemoryStatistics stats;
    // Guards count as allocated but not as in use: live blocks of 100 and 50 bytes give 150 in use
    // and 214 allocated.
    stats.allocated = m_inUse + m_live.size() * 2 * kGuardSize;
    stats.inUse = m_inUse;
    stats.peakInUse = m_peakInUse;
    return stats;
}

void CheckingAllocator::resetPeakMemoryStatistics()
{
    std::lock_guard lock(m_mutex);
    // The peak restarts from current usage, not zero, so it never falls below what is in use.
    m_peakInUse = m_inUse;
}

std::size_t CheckingAllocator::reportLeaksAndFree()
{
    std::vector<std::pair<const void*, Live>> leaks;
    {
        std::lock_guard lock(m_mutex);
        // The records are moved out under the lock so that the handler can use this allocator
        // while the leaks are reported. Clearing the freed addresses too means that earlier frees
        // are forgotten.
        leaks.assign(m_live.begin(), m_live.end());
        m_live.clear();
        m_freed.clear();
        m_inUse = 0;
    }
    // The map has no useful order; serials rise with each allocation.
    std::sort(leaks.begin(), leaks.end(), [](const auto& a, const auto& b) { return a.second.serial < b.second.serial; });
    std::size_t bytes = 0;
    for (const auto& [user, live] : leaks) {
        bytes += live.size;
        const std::string text = format("Memory leak: block %p of allocation %llu (%zu bytes)", user,
                                        static_cast<unsigned long long>(live.serial), live.size);
        raise(Error::Warning, kLeakId, text.c_str(), __FILE__, __LINE__);
    }
    if (!leaks.empty()) {
        const std::string text = format("%zu blocks (%zu bytes) leaked", leaks.size(), bytes);
        raise(Error::Warning, kLeakId, text.c_str(), __FILE__, __LINE__);
    }
    for (const auto& [user, live] : leaks) {
        releaseRaw(const_cast<void*>(user), live.size);
    }
    return leaks.size();
}

std::size_t CheckingAllocator::liveBlocks() const
{
    std::lock_guard lock(m_mutex);
    return m_live.size();
}

bool CheckingAllocator::guardsIntact(const unsigned char* p, std::size_t size, bool& front)
{
    // Works outwards from both edges, so the damage nearest the block decides the side, and the
    // front wins a tie. The flag is set only on failure.
    for (std::size_t i = 0; i < kGuardSize; ++i) {
        if (p[-1 - static_cast<std::ptrdiff_t>(i)] != kGuardByte) {
            front = true;
            return false;
        }
        if (p[size + i] != kGuardByte) {
            front = false;
            return false;
        }
    }
    return true;
}

void CheckingAllocator::releaseRaw(void* user, std::size_t size)
{
    m_base.blockFree(static_cast<unsigned char*>(user) - kGuardSize, size + 2 * kGuardSize);
}

} // namespace kit
