#pragma once
#include "core/Vfs/FsWriterHandle.h"
#include "platform/os/File.h"

#include <string>

namespace Core {

// Writes a file that takes the place of the file at its path whole or not at all: the bytes go
// into a temporary file beside it, which commit hands to the disk and renames over the path. A
// writer that is dropped, discarded or failed removes its temporary file and leaves the old
// file as it was. The temporary name begins with "." so that the file tree never shows it. The
// folder must exist.
class FsReplacingWriter : public FsWriterHandle {
public:
    enum class Outcome { Done, CannotCreate, NotWritten, CannotRename };

    static constexpr const char* kTemporaryPrefix = ".";
    static constexpr const char* kTemporarySuffix = ".part";

    // Creates the temporary file; a file that a broken-off run left under its name goes first
    // (a folder there stays, and the writer is then not ok).
    explicit FsReplacingWriter(std::string path);
    ~FsReplacingWriter() override;

    // The temporary file of a path: "." + its name + ".part" in the same folder.
    static std::string temporaryPath(const std::string& path);
    static const char* describe(Outcome outcome);

    // False once the temporary file could not be made or a write or flush failed, and after
    // commit or discard.
    bool isOk() const override { return m_file.isOpen() && !m_failed; }
    std::int32_t write(const void* buffer, std::int32_t count) override;
    // Writes a run of any length; false when not all of it was written.
    bool writeAll(const void* buffer, std::size_t count);
    void flush() override;
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(tell64()); }
    Result seek64(std::int64_t offset, int whence) override;
    std::int64_t tell64() const override;

    // Hands the data to the disk and renames the temporary file over the path; on any failure
    // the temporary file is removed. A writer commits once.
    Outcome commit();
    // Removes the temporary file; the path keeps what it held.
    void discard();

    const std::string& path() const { return m_path; }
    const std::string& partPath() const { return m_partPath; }

private:
    std::string m_path;
    std::string m_partPath;
    os::File m_file;
    bool m_failed = false;
};

} // namespace Core
