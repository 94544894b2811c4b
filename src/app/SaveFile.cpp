#include "app/SaveFile.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

namespace App {

std::string saveFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::string part = path + kPartSuffix;
    // What a run that broke off left under the temporary name goes first; a folder there stays.
    if (const auto entry = os::pathEntry(part); entry && !entry->isFolder) {
        os::deleteFile(part);
    }
    os::File file = os::File::createNew(part);
    if (!file.isOpen()) {
        return "the temporary file " + part + " cannot be made";
    }
    const bool written = file.write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
    const bool onDisk = written && file.flush();
    file.close();
    if (!onDisk) {
        os::deleteFile(part);
        return "the temporary file " + part + " cannot be written";
    }
    if (!os::moveFile(part, path)) {
        os::deleteFile(part);
        return "the temporary file cannot take the place of " + path;
    }
    return {};
}

} // namespace App
