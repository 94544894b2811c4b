// The name, date and amount texts over a small string table whose templates show where each
// argument went, and the town marker words over a small world.
#include "NamedTexts.h"
#include "client/Ui/NameTexts.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ClientTest::NamedTexts;
using TestSupport::TestWorld;

// Checks how seeds, owner kinds and amounts turn into display texts, using templates that print
// their arguments between bars. The string table built here feeds NamedTexts, whose name manager
// is passed to the functions under test; the fixture adds a small world with traders of different
// kinds. Expected values follow from the table's name counts and from the traders' name bytes, so
// a change to either shifts the results in several tests. Many output texts start as "stale",
// which tells a text that was set to empty from one that was left untouched.
std::vector<l10ntest::Text> nameTexts()
{
    std::vector<l10ntest::Text> texts = {
        {"ID_GUI_TOWN_00", u"Aldby"},
        {"ID_GUI_TOWN_01", u"Brekk"},
        {"ID_GUI_TOWN_02", u"Corfe"},
        {"ID_GUI_PLAYER_RANK_03", u"Councillor"},
        {"ID_TYPE_UNKNOWN", u"?"},
        {"ID_FMT_TRADER_NAME", u"name|%1|%2"},
        {"ID_FMT_TRADER_RANK_AND_NAME", u"ranked|%1|%2|%3"},
        {"ID_NAME_AI_TRADER", u"ai|%1|%2"},
        {"ID_NAME_CONVOY_BUNTE_KUH", u"Bunte Kuh"},
        {"ID_FMT_PIRATE_NAME", u"pirate|%1"},
        {"ID_FMT_PLAYER_PIRATE_NAME", u"playerpirate|%1"},
        {"ID_FMT_TOWN_PIRATE_NAME", u"townpirate|%1"},
        {"ID_NAME_PIRATE_UNKNOWN", u"unknown pirate"},
        {"ID_GUI_KONVOI", u"Convoy"},
        {"ID_GUI_TREK", u"Cart train"},
        {"ID_FMT_DATE", u"date|%1|%2|%3"},
        {"ID_FMT_GOODS_AMOUNT", u"%1 barrels"},
        {"ID_FMT_GOODS_MESSAGEAMOUNT", u"%1 bar."},
        {"ID_GUI_NUM_PLAYER_GOLD", u"%1"},
        {"ID_ICON_GOLD_BIG", u"<g>"},
        {"ID_FMT_GOLD_REWARD", u"reward|%1"},
        {"IG_GUI_PIC_HUSBAND_02", u"husband02"},
        {"IG_GUI_PIC_WIFE_10", u"wife10"},
        {"ID_NAME_PRENAME_FEMALE_0", u"Beke"},
        {"ID_NAME_PRENAME_FEMALE_1", u"Tale"},
        {"ID_NAME_PROFESSION_0", u"Cooper"},
        {"ID_NAME_PROFESSION_1", u"Smith"},
        {"ID_NAME_PIRATE_0", u"Redbeard"},
        {"ID_NAME_PIRATE_1", u"Godeke"},
        {"ID_NAME_PIRATE_2", u"Wolf"},
    };
    // Regions 0..3 with 3, 4, 5 and 2 first names, numbered on from region to region; two
    // surnames each; region 3 has convoy names 0..6.
    const int firstNames[] = {3, 4, 5, 2};
    // Runs on across the regions, so their first names start at 0, 3, 7 and 12. The unequal counts
    // make a wrong region, base or count give a different name.
    int number = 0;
    for (int region = 0; region < 4; ++region) {
        for (int n = 0; n < firstNames[region]; ++n, ++number) {
            const std::string id = "ID_NAME_PRENAME_RG" + std::to_string(region) + "_" + std::to_string(number);
            const std::string text = "first" + std::to_string(region) + "." + std::to_string(number);
            texts.push_back({id, std::u16string(text.begin(), text.end())});
        }
    }
    for (int region = 0; region < 4; ++region) {
        for (int n = 0; n < 2; ++n) {
            // Surnames are numbered on in the same way, two to a region: region 2 has 4 and 5.
            const int surname = region * 2 + n;
            const std::string id = "ID_NAME_NAME_RG" + std::to_string(region) + "_" + std::to_string(surname);
            const std::string text = "last" + std::to_string(region) + "." + std::to_string(surname);
            texts.push_back({id, std::u16string(text.begin(), text.end())});
        }
    }
    for (int n = 0; n < 7; ++n) {
        // Region 3 alone gets convoy names, seven of them, so the expected names also show which
        // region was used.
        const std::string id = "ID_NAME_CONVOY_RG3_" + std::to_string(n);
        const std::string text = "ship" + std::to_string(n);
        texts.push_back({id, std::u16string(text.begin(), text.end())});
    }
    return texts;
}

std::u16string textOf(const Core::WideString& text) { return std::u16string(text.view()); }

// Three towns (town 1 in region 3), a player with his own names and convoy names in slots 1 and
// 0x0105, and a trader of each other kind.
class NameTextsTest : public ::testing::Test {
protected:
    NameTextsTest()
    {
        m_built.town({.region = 0}).town({.region = 3}).town({.region = 2});
        // The order of these calls fixes the indexes kPlayer to kOther further down; a trader put
        // in between would shift them all.
        m_built.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true, .rank = 3});
        m_built.trader({.kind = Database::Trader::kTownTrader, .home = 0});
        m_built.trader({.kind = Database::Trader::kComputerMerchant, .home = 1});
        // Has no home town, for the case where the region can't be taken from one.
        m_built.trader({.kind = Database::Trader::kComputerMerchant});
        m_built.trader({.kind = 2});
        m_built.trader({.kind = 3});
        m_built.trader({.kind = 4});
        m_built.trader({.kind = 7});
        Database::PlayerData& data = *m_built.traderAt(kPlayer).playerData;
        data.initialize(0, 0, u"Hanna", u"Wulf", 0);
        data.setCustomName(1, u"Seagull");
        data.setCustomName(0x0105, u"Far Gull");
        // The player is left out because his names come from his own data. For the others, 0x0A
        // selects region 2, so 17 % 5 + 7 gives first name 9 and 5 % 2 + 4 gives surname 5.
        for (std::size_t n = kTownTrader; n <= kOther; ++n) {
            m_built.traderAt(n).nameBytes = {.region = 0x0A, .firstName = 17, .familyName = 5};
        }
        // The town pirate is named after his hideout, here the third town, Corfe.
        m_built.traderAt(kTownPirate).hideout = &m_built.townAt(2);
        // Takes a reference to each trader before the world is built, so the tests can reach them
        // by index afterwards.
        for (std::size_t n = kPlayer; n <= kOther; ++n) {
            m_traders.emplace_back(&m_built.traderAt(n));
        }
        m_world = m_built.build();
    }
    // The body runs before the members are destroyed, so the traders' contents are taken apart
    // while the world and its towns still exist.
    ~NameTextsTest() override
    {
        for (const auto& each : m_traders) {
            each->destroyContents();
        }
    }

    static constexpr std::size_t kPlayer = 0;
    static constexpr std::size_t kTownTrader = 1;
    static constexpr std::size_t kMerchant = 2;
    static constexpr std::size_t kHomelessMerchant = 3;
    static constexpr std::size_t kPirate = 4;
    static constexpr std::size_t kPlayerPirate = 5;
    static constexpr std::size_t kTownPirate = 6;
    static constexpr std::size_t kOther = 7;

    // at() throws on an index outside the list, so a wrong constant ends the test instead of
    // reading past the end.
    Database::Trader& trader(std::size_t n) { return *m_traders.at(n); }
    const Shared::NameMgr* names() const { return m_texts.names(); }

    // The convoy's display name, over a text that was not empty before.
    std::u16string convoyName(std::size_t owner, std::uint16_t number)
    {
        auto convoy = Core::makeRef<Database::Convoy>();
        // An owner index of 100 or more stands for no owner. The cast keeps the bits of a number
        // such as 0x8000, which becomes negative as a signed value.
        convoy->initialize(owner < 100 ? &trader(owner) : nullptr, nullptr, static_cast<std::int16_t>(number));
        // A fixed id, because an owner of an unhandled kind has his convoy shown by its id in
        // hexadecimal.
        convoy->setId(0x1234ABCD);
        Core::WideString text(u"stale");
        Client::convoyDisplayName(names(), *convoy, text);
        // Dissolved before the reference ends, so the owner doesn't carry a convoy over into the
        // next case.
        convoy->dissolve();
        return textOf(text);
    }

    std::u16string trekName(std::size_t owner, std::int16_t number)
    {
        auto trek = Core::makeRef<Database::Trek>();
        // Follows the same owner rule as convoyName: an index from 100 on passes null.
        trek->initialize(owner < 100 ? &trader(owner) : nullptr, 0, nullptr, nullptr, number);
        Core::WideString text(u"stale");
        Client::trekDisplayName(names(), *trek, text);
        trek->dissolve();
        return textOf(text);
    }

    NamedTexts m_texts{nameTexts()};
    TestWorld m_built;
    std::vector<Core::RefPtr<Database::Trader>> m_traders;
    Database::WorldOwner m_world;
};

// Not a valid index for trader(); it is meant for convoyName and trekName, which compare with 100
// before looking a trader up.
constexpr std::size_t kNoOwner = 100;

TEST_F(NameTextsTest, GeneratedNamesTakeTheRegionOfTheThirdByteAndItsCountAndBase)
{
    // The seed's bytes are the first name, the surname and the region, in that order.
    struct Case {
        Shared::NameMgr::Seed seed;
        const char16_t* first;
        const char16_t* last;
    };
    const Case cases[] = {
        {{17, 5, 0x0A}, u"first2.9", u"last2.5"}, // region 2: 17 % 5 + 7, 5 % 2 + 4
        {{4, 0, 0x01}, u"first1.3", u"last1.2"},  // region 1: 4 % 4 + 3
        {{9, 3, 0x03}, u"first3.13", u"last3.7"}, // region 3: 9 % 2 + 12
        {{1, 1, 0x07}, u"", u""},                 // a region without names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.seed[2]});
        Core::WideString text(u"stale");
        Client::firstNameText(names(), c.seed, text);
        EXPECT_EQ(textOf(text), c.first);
        // Filled again before the second call, so an empty surname is shown to come from
        // lastNameText and not from the call before.
        text = Core::WideString(u"stale");
        Client::lastNameText(names(), c.seed, text);
        EXPECT_EQ(textOf(text), c.last);
    }
    Core::WideString text;
    // The first byte picks the name: 3 % 2 = 1 is Tale. Below, 4 % 2 = 0 gives Cooper and 5 % 3 =
    // 2 gives Wolf.
    Client::femaleFirstNameText(names(), {3, 0, 0}, text);
    EXPECT_EQ(textOf(text), u"Tale");
    Client::professionText(names(), 4, text);
    EXPECT_EQ(textOf(text), u"Cooper");
    Client::pirateNameText(names(), 5, text);
    EXPECT_EQ(textOf(text), u"Wolf");
}

TEST_F(NameTextsTest, AnEmptyNameFamilyGivesTheEmptyText)
{
    // This table has no names, so the counts are 0. The functions must then skip the remainder,
    // which would divide by zero, and must still overwrite the old text with an empty one.
    NamedTexts empty{{{"ID_GUI_KONVOI", u"Convoy"}}};
    Core::WideString text(u"stale");
    Client::femaleFirstNameText(empty.names(), {3, 0, 0}, text);
    EXPECT_EQ(textOf(text), u"");
    text = Core::WideString(u"stale");
    Client::professionText(empty.names(), 4, text);
    EXPECT_EQ(textOf(text), u"");
    text = Core::WideString(u"stale");
    Client::pirateNameText(empty.names(), 4, text);
    EXPECT_EQ(textOf(text), u"");
    text = Core::WideString(u"stale");
    Client::firstNameText(empty.names(), {3, 0, 2}, text);
    EXPECT_EQ(textOf(text), u"");
}

TEST_F(NameTextsTest, TraderNamesTakeThePlayersOwnNamesAndTheRankName)
{
    Core::WideString text;
    Client::traderNameText(names(), &trader(kPlayer), true, text);
    EXPECT_EQ(textOf(text), u"ranked|Councillor|Hanna|Wulf");
    Client::traderNameText(names(), &trader(kPlayer), false, text);
    EXPECT_EQ(textOf(text), u"name|Hanna|Wulf");
    Client::traderNameText(names(), &trader(kMerchant), false, text);
    EXPECT_EQ(textOf(text), u"name|first2.9|last2.5");
    // The table has no name for rank 10, so the unknown text "?" takes the rank's place while the
    // names are still filled in.
    trader(kMerchant).setRank(10);
    Client::traderNameText(names(), &trader(kMerchant), true, text);
    EXPECT_EQ(textOf(text), u"ranked|?|first2.9|last2.5") << "a rank beyond the table";
    // With no trader the template is still applied, with both names empty.
    Client::traderNameText(names(), nullptr, false, text);
    EXPECT_EQ(textOf(text), u"name||");
    Client::traderFirstNameText(names(), &trader(kPlayer), text);
    EXPECT_EQ(textOf(text), u"Hanna");
    Client::traderLastNameText(names(), &trader(kTownTrader), text);
    EXPECT_EQ(textOf(text), u"last2.5");
}

TEST_F(NameTextsTest, PortraitsCountHusbandsByEightAndWivesBySixteen)
{
    Core::WideString text;
    // The number is the remainder plus one: 9 % 8 + 1 = 2 for a husband and 9 % 16 + 1 = 10 for a
    // wife. 25 wraps round to the same wife, as 25 % 16 is also 9.
    Client::portraitText(9, true, text);
    EXPECT_EQ(textOf(text), u"husband02");
    Client::portraitText(9, false, text);
    EXPECT_EQ(textOf(text), u"wife10");
    Client::portraitText(25, false, text);
    EXPECT_EQ(textOf(text), u"wife10");
}

TEST_F(NameTextsTest, ConvoyNamesFollowTheOwnersKind)
{
    struct Case {
        std::size_t owner;
        std::uint16_t number;
        const char16_t* name;
    };
    // For a merchant the low byte picks the name and the high byte adds a count: 0x0205 gives name
    // 5 and 2 + 1 = 3, while 0x0009 gives 9 % 7 = 2 and no count. The player's number is matched
    // whole, so 1 and 0x0105 are two names, and a number without a name falls back to "Convoy".
    const Case cases[] = {
        {kTownTrader, 0x8000, u"Bunte Kuh"},
        {kTownTrader, 4, u"ai|first2.9|last2.5"},
        {kMerchant, 0x0205, u"ship5 3"}, // home region 3, the third convoy of the seed
        {kMerchant, 0x0009, u"ship2"},
        {kHomelessMerchant, 0x0003, u"ship3"}, // no home town counts as region 3
        {kPirate, 0, u"pirate|Wolf"},          // the second name byte: 5 % 3
        {kPlayerPirate, 0, u"playerpirate|last2.5"},
        {kTownPirate, 0, u"townpirate|Corfe"},
        {kPlayer, 1, u"Seagull"},
        {kPlayer, 0x0105, u"Far Gull"},
        {kPlayer, 2, u"Convoy"},
        {kOther, 0, u"0x1234ABCD"},
        {kNoOwner, 0, u"stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        EXPECT_EQ(convoyName(c.owner, c.number), c.name) << c.number;
    }

    auto info = Core::makeRef<Database::PirateInfo>();
    // Once this info is set on him, the town pirate goes by the unknown name and his hideout town
    // is no longer shown.
    info->found(18, 0);
    trader(kTownPirate).setPirateInfo(info.get());
    EXPECT_EQ(convoyName(kTownPirate, 0), u"unknown pirate");
    // Missing player data isn't the same as a missing name: the text is left as it was and no
    // "Convoy" is filled in. A caller that reuses a text would keep the old words.
    trader(kPlayer).playerData = nullptr;
    EXPECT_EQ(convoyName(kPlayer, 1), u"stale") << "a player without his data";
}

TEST_F(NameTextsTest, CartTrainNamesFollowTheOwnersKind)
{
    EXPECT_EQ(trekName(kTownTrader, 0), u"ai|first2.9|last2.5");
    // A merchant's cart train takes the trader's own name, unlike his convoys, which are named
    // from the ship names.
    EXPECT_EQ(trekName(kMerchant, 3), u"ai|first2.9|last2.5");
    EXPECT_EQ(trekName(kPlayer, 1), u"Seagull");
    EXPECT_EQ(trekName(kPlayer, 4), u"Cart train");
    EXPECT_EQ(trekName(kPirate, 1), u"Cart train");
    // Having no owner gives the general word here, whereas a convoy without an owner leaves the
    // text untouched.
    EXPECT_EQ(trekName(kNoOwner, 1), u"Cart train");
    Core::WideString text;
    Client::ownConvoyName(&trader(kPlayer), 1, text);
    EXPECT_EQ(textOf(text), u"Seagull");
    // A null trader is allowed and falls back to the general convoy word.
    Client::ownConvoyName(nullptr, 1, text);
    EXPECT_EQ(textOf(text), u"Convoy");
    trader(kPlayer).playerData = nullptr;
    EXPECT_EQ(trekName(kPlayer, 1), u"stale") << "a player without his data";
}

TEST_F(NameTextsTest, DatesTownsAndAmounts)
{
    struct Case {
        std::uint32_t step;
        const char16_t* date;
    };
    // A day has 256 steps and a year 365 days, with no leap day. Step 255 is still the first day;
    // 59 full days are January's 31 and February's 28, so the next is 1 March. Days and months
    // count from 1, years from 0.
    const Case cases[] = {
        {0, u"date|1|1|0"},
        {255, u"date|1|1|0"},
        {256, u"date|2|1|0"},
        {256 * 59, u"date|1|3|0"},
        {256 * 365 * 3 + 256 * 364, u"date|31|12|3"},
    };
    Core::WideString text;
    for (const Case& c : cases) {
        Client::dateText(c.step, text);
        EXPECT_EQ(textOf(text), c.date) << c.step;
    }
    Client::setTownNameText(m_world->towns()[1].operator*(), text);
    EXPECT_EQ(textOf(text), u"Brekk");
    // The amount is above the largest signed 32-bit value, so it must stay unsigned all the way
    // into the text.
    Client::goodsAmountText(4000000000u, text);
    EXPECT_EQ(textOf(text), u"4000000000 barrels");
    Client::goodsMessageAmountText(12, text);
    EXPECT_EQ(textOf(text), u"12 bar.");
    Client::setGoldRewardText(1500, text);
    EXPECT_EQ(textOf(text), u"reward|1500");
    // Gold is signed, and the minus stays in front of the number; the icon follows it without a
    // space.
    Client::goldText(-20, text);
    EXPECT_EQ(textOf(text), u"-20<g>");
}

TEST_F(NameTextsTest, TownMarkersCountThePlayersConvoysAndMarkHisOffices)
{
    Database::Trader& player = trader(kPlayer);
    Database::World& world = *m_world;
    TestWorld::addConvoy(player, world.towns()[0].get(), {});
    TestWorld::addConvoy(player, world.towns()[0].get(), {});
    // The merchant's convoy is in the same town as two of the player's and must not be counted.
    TestWorld::addConvoy(trader(kMerchant), world.towns()[0].get(), {});
    TestWorld::addConvoy(player, world.towns()[2].get(), {});
    TestWorld::addOffice(player, *world.towns()[2]);
    TestWorld::addOffice(trader(kMerchant), *world.towns()[1]);
    for (const auto& town : world.towns()) {
        // A value left over from before, so the checks prove that a refresh replaces the field and
        // doesn't add to it. It also makes the 0 in the second town meaningful.
        town->playerConvoys = 0x1234;
    }

    Client::refreshTownMarkers(&player, &world);
    EXPECT_EQ(world.towns()[0]->playerConvoys, 2u);
    EXPECT_EQ(world.towns()[1]->playerConvoys, 0u);
    // The top bit marks the player's office and the lower bits count his convoys: 0x8000 plus 1.
    // The merchant's office in the second town sets no bit.
    EXPECT_EQ(world.towns()[2]->playerConvoys, 0x8001u);

    Client::refreshTownMarker(nullptr, world.towns()[0].get());
    EXPECT_EQ(world.towns()[0]->playerConvoys, 0u) << "no player";
    // A missing town or world is accepted; these two calls have no result to check and just have
    // to return.
    Client::refreshTownMarker(&player, nullptr);
    Client::refreshTownMarkers(&player, nullptr);
}

TEST_F(NameTextsTest, TheTopShipHasNoOtherShipOfAsHighAType)
{
    Database::Convoy& convoy = TestWorld::addConvoy(trader(kPlayer), m_world->towns()[0].get(), {.ships = 3});
    // Refers to the convoy's own list, so the types set below are what isTopShip compares.
    const auto& ships = convoy.ships();
    ships[0]->setType(2);
    ships[1]->setType(5);
    ships[2]->setType(4);
    EXPECT_FALSE(Client::isTopShip(convoy, *ships[0]));
    EXPECT_TRUE(Client::isTopShip(convoy, *ships[1]));
    // Raises the third ship to type 5 as well. With a tie neither ship is on top, so a convoy can
    // have no top ship at all.
    ships[2]->setType(5);
    EXPECT_FALSE(Client::isTopShip(convoy, *ships[1])) << "a tie is no top ship";
    EXPECT_FALSE(Client::isTopShip(convoy, *ships[2]));

    Database::Convoy& empty = TestWorld::addConvoy(trader(kPlayer), m_world->towns()[0].get(), {});
    // The ship belongs to the other convoy. With nothing in this one to equal or beat its type, it
    // counts as top even at type 2.
    EXPECT_TRUE(Client::isTopShip(empty, *ships[0]));
}

} // namespace
