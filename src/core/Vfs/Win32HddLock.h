#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/os/CriticalSection.h"

namespace kit {
struct SingletonRecord;
}

namespace Core {

// The process-wide disk lock: one positioned read of a disk-folder file at a time, and the
// scans of mounts. The counted object is created by the first mount of a disk folder, held by
// every mounted disk-folder provider and goes with the last of them; the section it guards
// lives as long as the process, so a handle still reading after its provider went stays safe.
class Win32HddLock : public ReferencedObject {
public:
    ~Win32HddLock() override;

    // The section itself, for readers that hold no provider.
    static os::CriticalSection& section();

    // The lock, created when there is none (main thread).
    static RefPtr<Win32HddLock> acquire();
    // The lock while it exists; no reference is added.
    static Win32HddLock* instance();
    // The slot refers to the lock without holding it: releasing the list leaves it alone.
    static kit::SingletonRecord& singletonRecord();

private:
    Win32HddLock() = default;
};

} // namespace Core
