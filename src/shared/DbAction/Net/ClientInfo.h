#pragma once
#include "core/WideString.h"

#include <cstdint>

namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
} // namespace Serialization

namespace Shared {

// One connected player of a network game, as the host's table of players holds it.
class ClientInfo {
public:
    static constexpr std::uint8_t kNoAvatar = 255;
    static constexpr std::uint8_t kNoTown = 255;
    // The longest user name a player can type, in UTF-16 code units before the terminator.
    static constexpr int kMaxNameChars = 16;

    // Every field back to its initial value (the peer id to 0) and the characters as the name.
    void setName(const char16_t* units, int count);
    // Cuts the name after kMaxNameChars units (never between the two halves of a surrogate
    // pair); the names a peer sends are cut so on reading.
    void capName();

    std::uint64_t peerId = 0;   // the player's network identity
    Core::WideString name;
    std::uint32_t traderId = 0; // stored network id of the trader linked to the slot
    std::uint8_t avatar = kNoAvatar;
    std::uint32_t ping = 0;     // milliseconds, as the host's network layer measures it
    std::uint8_t speedFlag = 0; // 1 after a speed request of kind 2, 0 after one of kind 3
    std::uint8_t observing = 0; // 1 while the player observes a sea battle
    std::uint8_t tradeTown = kNoTown;
    std::uint32_t voice = 0;    // the value of the player's last voice request
    std::uint32_t valueH = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.peerId, self.name, self.traderId, self.avatar, self.ping, self.speedFlag, self.observing,
                self.tradeTown, self.voice, self.valueH);
    }

    bool operator==(const ClientInfo&) const = default;
};

// The field list, without the structure's version byte in front.
void saveNetClientInfo(Serialization::BinaryOutArchive& archive, const ClientInfo& info);
// A name count of 0 or 1 leaves the name as it was.
void loadNetClientInfo(Serialization::BinaryInArchive& archive, ClientInfo& info);

} // namespace Shared
