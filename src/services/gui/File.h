#pragma once
// A file of the file tree as the movie runtime reads it: through a handle of the file's
// provider, for reading only. A file whose size cannot be read, or a directory, has no handle
// and is not valid; then reads and skips give 0 bytes, seeks and positions -1.

#include "core/RefPtr.h"
#include "core/Vfs/FsHandle.h"
#include "platform/movie/Loader.h"

#include <cstdint>
#include <string>

namespace Core {
class FsNode;
} // namespace Core

namespace NGFxGUI {

class File : public movie::File {
public:
    static constexpr std::size_t kMaxPath = 259;

    // The path as asked for (cut to 259 characters) and the node it found.
    File(const char* path, const Core::FsNode& node);
    ~File() override;

    const char* GetFilePath() override { return m_path.c_str(); }
    bool IsValid() override { return static_cast<bool>(m_handle); }
    bool IsWritable() override { return false; }
    std::int32_t Tell() override;
    std::int64_t LTell() override { return Tell(); }
    std::int32_t GetLength() override { return m_size; }
    std::int64_t LGetLength() override { return m_size; }
    std::int32_t GetErrorCode() override { return 0; }
    std::int32_t Write(const std::uint8_t*, std::int32_t) override { return -1; }
    std::int32_t Read(std::uint8_t* buffer, std::int32_t count) override;
    std::int32_t SkipBytes(std::int32_t count) override;
    std::int32_t BytesAvailable() override;
    bool Flush() override { return false; }
    // From the current position (1) and from the end (2) as asked; any other origin counts from
    // the start. The new position, or -1 when the handle refuses.
    std::int32_t Seek(std::int32_t offset, int origin) override;
    std::int64_t LSeek(std::int64_t offset, int origin) override;
    bool ChangeSize(std::int32_t) override { return false; }
    std::int32_t CopyFromStream(movie::File*, std::int32_t) override { return -1; }
    // True when a handle was held and is now released.
    bool Close() override;

private:
    std::string m_path;
    std::int32_t m_size = 0;
    Core::RefPtr<Core::FsHandle> m_handle;
};

} // namespace NGFxGUI
