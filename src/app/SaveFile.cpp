/*
 * Writes through a temporary file and turns the outcome of the commit into an error text, empty on
 * success.
 */
#include "app/SaveFile.h"

#include "core/Vfs/FsReplacingWriter.h"

namespace App {

std::string saveFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes)
{
    Core::FsReplacingWriter writer(path);
    if (!writer.isOk()) {
        return "the temporary file " + writer.partPath() + " cannot be made";
    }
    // A failed write shows no earlier than commit(), where every outcome but Done and CannotRename
    // is reported as "cannot be written".
    writer.writeAll(bytes.data(), bytes.size());
    switch (writer.commit()) {
    case Core::FsReplacingWriter::Outcome::Done: return {};
    case Core::FsReplacingWriter::Outcome::CannotRename:
        return "the temporary file cannot take the place of " + path;
    default: return "the temporary file " + writer.partPath() + " cannot be written";
    }
}

} // namespace App
