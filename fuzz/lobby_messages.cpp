// Lobby messages come from outside both ways: requests from any system to the lobby service, and
// answers to the lobby client. The input is a series of records: a selector byte (bit 0: to the
// client, else to the service; bits 1-2: which of four systems sends; bits 3-7: seconds that pass
// before it), a length (2 bytes, little-endian) and the message's bytes. The service answers each
// request it accepts and the answer must read back as it was written; the client hands accepted
// answers to its result object. Passwords are hashed by a quick stand-in, so that the limits on
// sign-ins and registrations are reached within a run.
#include "platform/net/lobby/Lobby2Server.h"
#include "platform/net/lobby/Lobby2Wire.h"
#include "services/integration/Matchmaking/Lobby2Client.h"
#include "services/integration/Matchmaking/Lobby2Message.h"
#include "services/integration/Matchmaking/Process.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

constexpr std::uint64_t kServerGuid = 0x5E;

class QuickHasher : public net::PasswordHasher {
public:
    std::string hash(const std::string& password) override { return "h:" + password; }
    bool matches(const std::string& password, const std::string& stored) override { return stored == "h:" + password; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    net::Lobby2Server service;
    std::uint64_t clock = 0;
    service.setClock([&] { return clock; });
    service.setHasher(std::make_shared<QuickHasher>());
    // Systems 1 and 2 share an address; 0 and 3 are on their own.
    service.OnNewConnection(net::SystemAddress(0x0A000001u, 1), net::RakNetGUID(1), true);
    service.OnNewConnection(net::SystemAddress(0x0A000001u, 2), net::RakNetGUID(2), true);
    Integration::Lobby2MessageFactory factory;
    Integration::Lobby2Client client;
    client.SetMessageFactory(&factory);
    client.SetServerAddress(kServerGuid);
    Integration::ProcessResult result(&client, {net::lobby2::kClientLogin, net::lobby2::kRankingGetMatches,
                                                net::lobby2::kRankingGetUserMatch});
    client.AddCallbackInterface(&result);

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t selector = data[at];
        const std::size_t length = static_cast<std::size_t>(data[at + 1] | (data[at + 2] << 8));
        at += 3;
        if (length > size - at) {
            break;
        }
        const std::uint8_t* bytes = data + at;
        at += length;
        const std::uint64_t sender = (selector >> 1) & 3;
        clock += static_cast<std::uint64_t>(selector >> 3) * 1000;
        if ((selector & 1) != 0) {
            client.receiveAnswer(bytes, length, sender == 0 ? kServerGuid : sender);
            continue;
        }
        const std::optional<net::lobby2::Record> request = net::lobby2::decode(bytes, length, false);
        if (!request) {
            continue;
        }
        const net::lobby2::Record answer = service.answer(sender, *request);
        const std::vector<unsigned char> written = net::lobby2::encode(answer, true);
        const std::optional<net::lobby2::Record> reread = net::lobby2::decode(written.data(), written.size(), true);
        check(reread.has_value() && *reread == answer);
    }
    for (const net::lobby2::Match& match : result.matches()) {
        check(match.data.size() <= net::lobby2::kMaxMatchData);
        check(match.participants.size() <= net::lobby2::kMaxParticipants);
    }
    return 0;
}
