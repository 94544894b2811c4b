/*
 * Keeps the single lock object findable through a slot holding a plain pointer: acquire() fills it
 * and the destructor empties it. The critical section is a separate function-local static, made at
 * first use and independent of that object.
 */
#include "core/Vfs/Win32HddLock.h"

#include "platform/kit/SingletonList.h"

namespace Core {

namespace {

kit::SingletonRecord s_record{"Win32HddLock", nullptr, nullptr};

} // namespace

Win32HddLock::~Win32HddLock()
{
    // Only the object registered in the slot may clear it.
    if (s_record.instance == this) {
        s_record.instance = nullptr;
    }
}

os::CriticalSection& Win32HddLock::section()
{
    static os::CriticalSection s_section;
    return s_section;
}

RefPtr<Win32HddLock> Win32HddLock::acquire()
{
    if (auto* lock = instance()) {
        return lock;
    }
    auto lock = RefPtr<Win32HddLock>::adopt(new Win32HddLock());
    s_record.instance = lock.get();
    return lock;
}

Win32HddLock* Win32HddLock::instance() { return static_cast<Win32HddLock*>(s_record.instance); }

kit::SingletonRecord& Win32HddLock::singletonRecord() { return s_record; }

} // namespace Core
