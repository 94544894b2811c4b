/*
 * Wraps one node of the file tree as a file the movie runtime can read. The constructor fixes path
 * and size and opens the handle; every read, skip and seek then goes through that handle, and once
 * Close has released it they answer with their failure values.
 */
#include "services/gui/File.h"

#include "core/Vfs/FsNode.h"
#include "services/gui/KitThreadScope.h"

#include <algorithm>
#include <limits>

namespace NGFxGUI {

File::File(const char* path, const Core::FsNode& node)
{
    m_path = path != nullptr ? path : "";
    if (m_path.size() > kMaxPath) {
        m_path.resize(kMaxPath);
    }
    const std::optional<std::uint64_t> size = node.getAttribute("size");
    if (size) {
        // Sizes are kept in 32 bits: a file of 3,000,000,000 bytes is recorded as 2,147,483,647.
        m_size = static_cast<std::int32_t>(std::min<std::uint64_t>(*size, std::numeric_limits<std::int32_t>::max()));
    }
    if (size && !node.isDirectory()) {
        m_handle = node.open();
    }
}

File::~File() { Close(); }

std::int32_t File::Tell() { return m_handle ? m_handle->tell() : -1; }

std::int32_t File::Read(std::uint8_t* buffer, std::int32_t count)
{
    if (!m_handle || buffer == nullptr || count <= 0) {
        return 0;
    }
    return m_handle->read(buffer, count);
}

std::int32_t File::SkipBytes(std::int32_t count)
{
    if (!m_handle || count <= 0) {
        return 0;
    }
    return m_handle->skip(count);
}

// A file of 100 bytes read up to position 40 has 60 left.
std::int32_t File::BytesAvailable() { return m_handle ? m_size - m_handle->tell() : 0; }

std::int32_t File::Seek(std::int32_t offset, int origin)
{
    if (!m_handle) {
        return -1;
    }
    const int whence = origin == kSeekCurrent || origin == kSeekEnd ? origin : kSeekStart;
    if (m_handle->seek(offset, whence) != Core::FsHandle::Success) {
        return -1;
    }
    return m_handle->tell();
}

std::int64_t File::LSeek(std::int64_t offset, int origin)
{
    return Seek(static_cast<std::int32_t>(offset), origin);
}

bool File::Close()
{
    if (!m_handle) {
        return false;
    }
    // Declared before the release so that the handle is dropped while the scope still holds.
    const KitThreadScope scope;
    m_handle.reset();
    return true;
}

} // namespace NGFxGUI
