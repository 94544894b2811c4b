/*
 * Connects the checking allocator to the memory system and runs its leak report at quit.
 */
#include "platform/kit/CheckingMemorySystem.h"

namespace kit {

CheckingMemorySystem::CheckingMemorySystem(MemoryAllocator& base)
    : MemorySystem(base), m_checking(base)
{
}

void CheckingMemorySystem::quitShared() { m_checking.reportLeaksAndFree(); }

} // namespace kit
