#pragma once
#include <cstddef>
#include <cstdint>

namespace NL10nIntern {

struct FileProxyHandle;
using FileHandle = FileProxyHandle*;

// File access of the localisation library; the library only ever opens for reading.
class CFileProxy {
public:
    enum Mode : unsigned { kRead = 1u, kWrite = 2u };
    enum Origin : int { kFromCurrent = 0, kFromStart = 1, kFromEnd = 2 };

    CFileProxy() = default;
    CFileProxy(const CFileProxy&) = delete;
    CFileProxy& operator=(const CFileProxy&) = delete;

    // Mode is a combination of kRead and kWrite; null when the file cannot be opened.
    virtual FileHandle open(const char* path, unsigned mode) = 0;
    virtual void close(FileHandle file) = 0;
    virtual bool seek(FileHandle file, std::int64_t offset, int origin) = 0;
    // Length in bytes with the position unchanged; negative when unknown.
    virtual std::int64_t size(FileHandle file) = 0;
    // True only when every byte was read (written).
    virtual bool read(FileHandle file, void* buffer, std::size_t length) = 0;
    virtual bool write(FileHandle file, const void* data, std::size_t length) = 0;
    // The proxy destroys itself.
    virtual void release() { delete this; }
    virtual ~CFileProxy() = default;
};

} // namespace NL10nIntern
