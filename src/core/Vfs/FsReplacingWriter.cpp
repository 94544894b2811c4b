/*
 * Collects the new content in a temporary file and puts it in place with one rename at commit. A
 * failed write or flush sets m_failed for good, which makes isOk false and turns commit into a
 * discard. The open file doubles as the mark that a temporary file still has to be removed, so
 * discard and the destructor do nothing after a commit.
 */
#include "core/Vfs/FsReplacingWriter.h"

#include "platform/os/FileSystem.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Core {

// "saves/a.sav" gives "saves/.a.sav.part"; without a slash the whole path is the name. Staying in
// the same folder keeps the rename within one directory.
std::string FsReplacingWriter::temporaryPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + kTemporaryPrefix + path.substr(nameStart) + kTemporarySuffix;
}

const char* FsReplacingWriter::describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::CannotCreate: return "the temporary file cannot be made";
    case Outcome::NotWritten: return "the temporary file cannot be written";
    case Outcome::CannotRename: return "the temporary file cannot take the file's place";
    }
    return "unknown";
}

// The temporary path is built from m_path, since path has been moved from by then; m_path must
// therefore stay declared before m_partPath.
FsReplacingWriter::FsReplacingWriter(std::string path)
    : m_path(std::move(path)), m_partPath(temporaryPath(m_path))
{
    if (const auto entry = os::pathEntry(m_partPath); entry && !entry->isFolder) {
        os::deleteFile(m_partPath);
    }
    // Fails when anything, a link included, still has the temporary name.
    m_file = os::File::createNew(m_partPath);
}

FsReplacingWriter::~FsReplacingWriter() { discard(); }

std::int32_t FsReplacingWriter::write(const void* buffer, std::int32_t count)
{
    if (!isOk() || count <= 0) {
        return 0;
    }
    const std::int64_t n = m_file.write(buffer, static_cast<std::size_t>(count));
    // A short write counts as a failure too: the bytes that got through are reported, but the file
    // can no longer be committed.
    if (n != count) {
        m_failed = true;
        return n < 0 ? 0 : static_cast<std::int32_t>(n);
    }
    return count;
}

bool FsReplacingWriter::writeAll(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0 && isOk()) {
        // write takes a signed 32-bit count, so 3 GiB go out as 2147483647 bytes and then
        // 1073741825.
        const auto piece = static_cast<std::int32_t>(
            std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
        if (write(bytes, piece) != piece) {
            return false;
        }
        bytes += piece;
        count -= static_cast<std::size_t>(piece);
    }
    return count == 0 && isOk();
}

void FsReplacingWriter::flush()
{
    if (isOk() && !m_file.flush()) {
        m_failed = true;
    }
}

FsWriterHandle::Result FsReplacingWriter::seek64(std::int64_t offset, int whence)
{
    if (!isOk()) {
        return Failure;
    }
    const os::File::From from = whence == SeekCurrent ? os::File::From::Current
                                : whence == SeekEnd   ? os::File::From::End
                                                      : os::File::From::Start;
    return m_file.seek(offset, from) ? Success : Failure;
}

std::int64_t FsReplacingWriter::tell64() const
{
    const auto position = m_file.tell();
    return position ? static_cast<std::int64_t>(*position) : 0;
}

FsReplacingWriter::Outcome FsReplacingWriter::commit()
{
    if (!m_file.isOpen()) {
        return Outcome::CannotCreate;
    }
    // Flushing comes before the rename, so that a write error still shows up while the old file is
    // in place.
    flush();
    if (m_failed) {
        discard();
        return Outcome::NotWritten;
    }
    m_file.close();
    if (!os::moveFile(m_partPath, m_path)) {
        // discard would skip the file here because it is closed already, so it is deleted
        // directly.
        os::deleteFile(m_partPath);
        return Outcome::CannotRename;
    }
    return Outcome::Done;
}

void FsReplacingWriter::discard()
{
    if (m_file.isOpen()) {
        m_file.close();
        os::deleteFile(m_partPath);
    }
}

} // namespace Core
