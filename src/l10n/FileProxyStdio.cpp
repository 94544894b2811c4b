/*
 * Opens, positions, reads and writes binary files through the C runtime. A handle is the runtime's
 * FILE pointer under another type, so it is valid only with this proxy and must go back through
 * close. A null handle makes seek, read and write fail, gives size -1 and is ignored by close.
 */
#include "l10n/FileProxyStdio.h"

#include <cstdio>

namespace NL10nIntern {

namespace {

std::FILE* stream(FileHandle file)
{
    return reinterpret_cast<std::FILE*>(file);
}

} // namespace

FileHandle CFileProxyStdio::open(const char* path, unsigned mode)
{
    if (path == nullptr) {
        return nullptr;
    }
    const bool reading = (mode & kRead) != 0;
    const bool writing = (mode & kWrite) != 0;
    // Both writing modes create the file or empty an existing one; a mode with neither bit opens
    // nothing.
    const char* how = reading && writing ? "wb+" : reading ? "rb" : writing ? "wb" : nullptr;
    if (how == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<FileHandle>(std::fopen(path, how));
}

void CFileProxyStdio::close(FileHandle file)
{
    if (file != nullptr) {
        std::fclose(stream(file));
    }
}

bool CFileProxyStdio::seek(FileHandle file, std::int64_t offset, int origin)
{
    int whence = SEEK_CUR;
    switch (origin) {
    case kFromCurrent: whence = SEEK_CUR; break;
    case kFromStart: whence = SEEK_SET; break;
    case kFromEnd: whence = SEEK_END; break;
    default: return false;
    }
    return file != nullptr && std::fseek(stream(file), static_cast<long>(offset), whence) == 0;
}

std::int64_t CFileProxyStdio::size(FileHandle file)
{
    if (file == nullptr) {
        return -1;
    }
    std::FILE* f = stream(file);
    const long position = std::ftell(f);
    // The length is found by moving to the end, so the position is noted first and restored
    // afterwards.
    if (position < 0 || std::fseek(f, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(f);
    std::fseek(f, position, SEEK_SET);
    return end;
}

bool CFileProxyStdio::read(FileHandle file, void* buffer, std::size_t length)
{
    if (file == nullptr) {
        return false;
    }
    // A zero length succeeds without touching the buffer.
    return length == 0 || std::fread(buffer, 1, length, stream(file)) == length;
}

bool CFileProxyStdio::write(FileHandle file, const void* data, std::size_t length)
{
    if (file == nullptr) {
        return false;
    }
    return length == 0 || std::fwrite(data, 1, length, stream(file)) == length;
}

} // namespace NL10nIntern
