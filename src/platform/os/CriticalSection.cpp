/*
 * Tries the mutex up to the spin count, then blocks in it; a zero count blocks at once.
 */
#include "platform/os/CriticalSection.h"

#include <thread>

namespace os {

void CriticalSection::lock()
{
    for (unsigned i = 0; i < m_spinCount; ++i) {
        if (m_mutex.try_lock()) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    m_mutex.lock();
}

} // namespace os
