#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <mutex>

namespace Core {

class FsHandle;

// One open handle of an archive file, shared by every entry read from it: each read moves the
// handle to its offset first, under a lock, so entries on several threads take turns.
class FukArchiveFile : public ReferencedObject {
public:
    // The handle can seek (checked by the caller).
    explicit FukArchiveFile(FsHandle* handle);
    ~FukArchiveFile() override;

    // Reads up to `count` bytes at the offset; the bytes read (fewer only where data ends).
    std::int32_t readAt(std::uint64_t offset, void* buffer, std::int32_t count);
    FsHandle* handle() const { return m_handle.get(); }

private:
    RefPtr<FsHandle> m_handle;
    std::mutex m_lock;
};

} // namespace Core
