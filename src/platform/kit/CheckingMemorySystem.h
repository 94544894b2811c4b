#pragma once
#include "platform/kit/CheckingAllocator.h"
#include "platform/kit/MemorySystem.h"

namespace kit {

// The memory system of the debug mode: every router's heap, temporary and debug allocator is
// one checking allocator over the base allocator; its errors and, at quit, its leaks are
// reported through the kit's error handler.
class CheckingMemorySystem final : public MemorySystem {
public:
    explicit CheckingMemorySystem(MemoryAllocator& base);

    CheckingAllocator& checkingAllocator() { return m_checking; }

protected:
    MemoryAllocator& sharedHeap() override { return m_checking; }
    void quitShared() override;

private:
    CheckingAllocator m_checking;
};

} // namespace kit
