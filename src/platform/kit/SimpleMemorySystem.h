#pragma once
#include "platform/kit/MemorySystem.h"

namespace kit {

// The plainest memory system: every router's heap, temporary and debug allocator is the base
// allocator itself, which must be safe from any thread.
class SimpleMemorySystem final : public MemorySystem {
public:
    explicit SimpleMemorySystem(MemoryAllocator& base) : MemorySystem(base) {}

protected:
    MemoryAllocator& sharedHeap() override { return baseAllocator(); }
};

} // namespace kit
