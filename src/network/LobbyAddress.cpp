/*
 * Reads the lobby service's address from an ini file in the file tree. read() fetches the bytes
 * and hands them to parse(), which starts from the defaults and overwrites just the values it
 * finds usable, so a missing file, section or key leaves its default in place.
 */
#include "network/LobbyAddress.h"

#include "core/IniDocument.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"

#include <charconv>

namespace Network {

LobbyAddress LobbyAddress::parse(std::string_view text)
{
    LobbyAddress address;
    Core::IniDocument document;
    document.parse(text.size(), text.data());
    if (!document.selectSection("Lobby")) {
        return address;
    }
    const Core::IniSection* section = document.currentSection();
    if (const char* host = section->getValue("Host")) {
        address.host = host;
    }
    if (const char* port = section->getValue("Port")) {
        const std::string_view digits(port);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole value must be a decimal number: "80x" stops before the end and, like 0 or
        // 70000, leaves the default port.
        if (error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 65535) {
            address.port = static_cast<std::uint16_t>(value);
        }
    }
    if (const char* key = section->getValue("PublicKey")) {
        address.serverKey = net::lobby2::keyFromHex(key);
    }
    return address;
}

LobbyAddress LobbyAddress::read()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsNode* node = root != nullptr ? root->findNode(kPath) : nullptr;
    const Core::RefPtr<Core::FsHandle> handle = node != nullptr ? node->open() : Core::RefPtr<Core::FsHandle>();
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
    if (!bytes) {
        return LobbyAddress();
    }
    // The view only borrows the characters; bytes keeps them alive until parse returns.
    return parse(std::string_view(bytes->data(), bytes->size()));
}

} // namespace Network
