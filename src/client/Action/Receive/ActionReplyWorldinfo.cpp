/*
 * Saves the server's world text as a file through the platform user's save service. Any link
 * missing on the way from client to writer ends the work with nothing written.
 */
#include "client/Action/Receive/ActionReplyWorldinfo.h"

#include "client/ClientData.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Client {

void ActionReplyWorldinfo::execute(Shared::ActionContext&)
{
    const std::u16string units = text();
    if (units.size() < kMinimumLength || client() == nullptr) {
        return;
    }
    Integration::Platform_Win32* platform = client()->getPlatform();
    Integration::User* user = platform != nullptr ? platform->getUser() : nullptr;
    Integration::Saves* saves = user != nullptr ? user->getSaves() : nullptr;
    const Core::RefPtr<Core::FsReplacingWriter> writer =
        saves != nullptr ? saves->openForWrite(kFileName) : Core::RefPtr<Core::FsReplacingWriter>();
    if (!writer) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // Low byte first whatever the machine's own byte order: unit 0x20AC becomes AC 20.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // The writer is finished either way: a full write is committed, a failed one discarded so that
    // a partial text does not replace the file.
    if (writer->writeAll(bytes.data(), bytes.size())) {
        writer->commit();
    } else {
        writer->discard();
    }
}

} // namespace Client
