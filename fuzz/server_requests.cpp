// Request streams come from peers. A server with a small world reads each one checked: a
// damaged stream, a number without a request class, the host's own developer command or a count
// beyond the bytes left refuses the stream whole (nothing queued, the Translation as it was, the
// peer dropped by its caller); an accepted one runs in the next frame. Nothing may end the
// process or leak.
#include "TypeSetup.h"

#include "server/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

const Shared::DataMgr* g_rules = nullptr;
constexpr std::uint64_t kPeer = 0x1234'5678'9ABC'DEF0;

void fuzzCheck(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Database::registerDatabaseTypes(installTypeLibrary());
    g_rules = new Shared::DataMgr(); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Server::ServerData server(*g_rules);
    server.initialize({0.0f, 0, 1000});
    server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
        return TestSupport::TestWorld()
            .time(step)
            .town({.market = true})
            .town({.region = 1})
            .trader({.home = 0, .player = true, .money = 1000})
            .convoy({.owner = 0, .town = 1, .ships = 2, .captain = true})
            .build();
    });
    server.simulation().createWorld(1000, {});
    fuzzCheck(server.translation().registerWorld(server.simulation().world(), true) ==
              Shared::Translation::AddResult::Ok);
    const std::size_t mapped = server.translation().size();

    const auto result =
        server.receiveQueue().receiveFromPeer(std::span<const std::uint8_t>(data, size), server.translation(), kPeer);
    if (!result.ok()) {
        fuzzCheck(server.receiveQueue().empty());
        fuzzCheck(server.translation().size() == mapped);
    } else {
        std::vector<std::uint8_t> stream;
        server.update({0.1f, 100, 1000}, stream);
    }
    server.shutdown();
    return 0;
}
