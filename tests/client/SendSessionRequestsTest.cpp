// The requests of the game session, the players, the towns, the guild, the offices, the carts,
// the information and the missions: their bytes, the pause report, the profile's gender switch,
// the tip seen at once and the build request's connections.
#include "client/SendRequestTables.h"
#include "core/Report.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace SendTest;
using TestSupport::hex;

// Records get their ids in the order the world's constructor lists them, so the expected bytes can
// name a record by its fixed number. A fresh world for each row keeps a request that changes a
// record from altering the bytes of the next row.
TEST(SendSessionRequests, WriteTheirFieldsInWireOrder)
{
    for (const RequestRow& row : sessionRequestRows()) {
        RequestWorld world;
        EXPECT_EQ(hex(world.streamOf(row.build(world))), hex(row.bytes)) << row.name;
    }
}

TEST(SendSessionRequests, PauseReportsWhatItSendsOnItsChannel)
{
    // Has to stand before the first request is built: the report comes from the constructor, and
    // neither request is ever pushed to a queue.
    TestSupport::RecordedReports reports;
    {
        // adopt takes over the reference that new gives, so the request is freed at the end of the
        // block without being sent.
        Core::RefPtr<Client::ActionGamePause> pause =
            Core::RefPtr<Client::ActionGamePause>::adopt(new Client::ActionGamePause(1, 8, 0));
        Core::RefPtr<Client::ActionGamePause> resume =
            Core::RefPtr<Client::ActionGamePause>::adopt(new Client::ActionGamePause(0, 4, 0));
    }
    ASSERT_EQ(reports.lines().size(), 2u);
    // The first argument picks the wording, 1 for pause and 0 for continue; the second is the
    // number at the end of the line.
    EXPECT_EQ(reports.lines()[0], ".\\Action\\Send\\ActionGame.cpp(92) : Report from "
                                  "'Client::ActionGamePause::ActionGamePause' : Client send pause 8\n");
    EXPECT_EQ(reports.lines()[1], ".\\Action\\Send\\ActionGame.cpp(92) : Report from "
                                  "'Client::ActionGamePause::ActionGamePause' : Client send continue 4\n");

    reports.lines().clear();
    // Enables a list that holds just the neighbouring code, so the pause's own channel is off. The
    // list is freed again below, or later tests would run with it.
    Core::enableReportCodes({Client::ActionGamePause::kReportChannel + 1});
    Core::RefPtr<Client::ActionGamePause>::adopt(new Client::ActionGamePause(1, 128, 0));
    Core::freeEnabledReportCodes();
    EXPECT_TRUE(reports.lines().empty()) << "a disabled channel reports nothing";
}

TEST(SendSessionRequests, GenderFlagMovesThePortraitIntoItsRange)
{
    struct Case {
        std::uint8_t portrait;
        bool on;
        std::uint8_t expected;
    };
    // Portraits below 8 belong to the cleared flag and those from 8 up to the set one. A change of
    // range moves the portrait by 8 (3 to 11, 11 to 3), and one already in its range stays (9 set,
    // 2 cleared). 0 and 8 are the edges.
    const Case cases[] = {{3, true, 11}, {11, false, 3}, {9, true, 9}, {2, false, 2}, {0, true, 8}, {8, false, 0}};
    for (const Case& c : cases) {
        Shared::PlayerProfile profile;
        profile.choices[Shared::PlayerCreateRequest::kAvatarChoice] = c.portrait;
        Client::ActionPlayerCreate::setGenderFlag(profile, c.on);
        EXPECT_EQ(profile.choices[Shared::PlayerCreateRequest::kAvatarChoice], c.expected)
            << "portrait " << int(c.portrait) << " flag " << c.on;
        EXPECT_EQ(profile.choices[Shared::PlayerCreateRequest::kGenderChoice], c.on ? 1 : 0);
    }
}

TEST(SendSessionRequests, TipIsSeenInTheClientsCopyAtOnce)
{
    RequestWorld world;
    Database::PlayerData& data = *world.player->playerData;
    data.setValueC(0x1);

    // 33 leaves 1 when divided by 32, so the request sets mask 0x2 and 0x1 becomes 0x3. The
    // client's record changes as the request is made and sent, with no answer from a server.
    world.streamOf(new Client::ActionPlayerTip(world.player.get(), 33, 0));
    EXPECT_EQ(data.valueC(), 0x3u) << "tip 33 is bit 1";
    EXPECT_EQ(data.changeBits(), Database::PlayerData::kValueCChanged);

    // Without this the change bit of the first tip would still be set and the check for "no
    // change" could not pass.
    data.clearChangeBits();
    world.streamOf(new Client::ActionPlayerTip(world.player.get(), 1, 0));
    EXPECT_EQ(data.valueC(), 0x3u);
    EXPECT_EQ(data.changeBits(), 0u) << "a tip seen before changes nothing";

    const auto stranger = Core::makeRef<Database::Trader>();
    EXPECT_EQ(world.streamOf(new Client::ActionPlayerTip(stranger.get(), 2, 0)).size(), 7u)
        << "a trader without player data is only named";
}

// An entry is chosen by its building: the first is used while it is empty or holds the same
// building, otherwise the second is written, whatever it held. For a, b, c the third call
// therefore overwrites b; for a, b, a it goes back to the first entry and b stays.
TEST(SendSessionRequests, ConnectionTakesTheFirstEntryUnlessItHoldsAnotherBuilding)
{
    RequestWorld world;
    Database::Building* a = world.building.get();
    Database::Building* b = world.tower.get();
    Database::Building* c = world.stranger.get();
    struct Case {
        const char* name;
        std::vector<Database::Building*> added;
        Database::Building* first;
        Database::Building* second;
    };
    const Case cases[] = {
        {"one", {a}, a, nullptr},
        {"the same twice", {a, a}, a, nullptr},
        {"two", {a, b}, a, b},
        {"a third replaces the second", {a, b, c}, a, c},
        {"the first again after a second", {a, b, a}, a, b},
    };
    for (const Case& k : cases) {
        const auto request = Core::RefPtr<Client::ActionPlayerBuildHouse>::adopt(
            new Client::ActionPlayerBuildHouse(world.player.get(), world.town.get(), 0, 0, 0, 1));
        for (Database::Building* building : k.added) {
            request->addConnection(1, 0, building);
        }
        EXPECT_EQ(request->connection(0).building.get(), k.first) << k.name;
        EXPECT_EQ(request->connection(1).building.get(), k.second) << k.name;
    }
}

TEST(SendSessionRequests, MappedIdsNeverMapARecord)
{
    RequestWorld world;
    // Taken after the world's constructor has mapped its records, so growth can come only from the
    // two requests below.
    const std::size_t mapped = world.translation.size();
    auto* request = new Client::ActionPlayerBuildHouse(world.player.get(), world.town.get(), 0, 0, 0, 1);
    // The unmapped building is tried both as a connection inside a request and, further down, as
    // the record the request itself names. Writing must look an id up and not hand out a new one.
    request->addConnection(0, 0, world.stranger.get());
    world.streamOf(request);
    world.streamOf(new Client::ActionPlayerTownSellBuilding(world.stranger.get(), 1));
    EXPECT_EQ(world.translation.size(), mapped);
    EXPECT_EQ(world.stranger->id(), 0u) << "no id of the client's own that could meet one of the server's";
}

} // namespace
