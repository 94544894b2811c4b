// The building proxy's sale and purchase questions over the client's copy of a small world: the
// dialog asked depends on who may take the observed building over.
#include "client/ReactionFixture.h"
#include "client/Ui/UiProxyBuilding.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class BuildingTradeTest : public ClientTest::ReactionFixture {
protected:
    // Town 0 with the local player (trader 0), another player (1) and, when asked, a merchant of
    // the town (2), each with an office there.
    void build(bool withMerchant)
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        plan.trader({.home = 0, .player = true, .money = 100}).trader({.home = 0, .player = true});
        plan.office(0, 0).office(1, 0);
        if (withMerchant) {
            plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).office(2, 0);
        }
        home = &plan.townAt(0);
        localOffice = &plan.officeAt(0);
        otherOffice = &plan.officeAt(1);
        local = &plan.traderAt(0);
        world = plan.build();
        start();
        ASSERT_TRUE(client.simulation.init(&client, *rules));
        setLocalPlayer(local);
        client.state.pushState(Client::StateMgr::kTown);
        ASSERT_TRUE(client.proxies.connect(&client));
    }

    // A finished building of the office's, observed through its screen.
    Database::Building* openBuilding(Database::Office* office, std::uint8_t type)
    {
        auto* create = push<Shared::DbActionTownCreateBuilding>(home, office, false, Database::Pose{}, type,
                                                                std::uint16_t{0xFFFF}, std::uint16_t{0xFFFF}, 0);
        const Core::RefPtr<Database::Building> made = create->building();
        run();
        Database::Building* building = mine(made.get());
        client.proxies.building().closeWindow();
        client.proxies.building().open(building);
        return building;
    }

    std::optional<std::int32_t> askedKind()
    {
        const auto& entries = client.proxies.dialogList().entries();
        if (entries.empty()) {
            return std::nullopt;
        }
        const std::int32_t kind = entries.back()->kind;
        client.proxies.dialogList().clear();
        client.proxies.dialogList().setClient(&client);
        return kind;
    }

    Database::Town* home = nullptr;
    Database::Trader* local = nullptr;
    Database::Office* localOffice = nullptr;
    Database::Office* otherOffice = nullptr;
};

TEST_F(BuildingTradeTest, TheSaleIsOfferedToTheTownsMerchantOrToldThatThereIsNoBuyer)
{
    build(true);
    Database::Building* business = openBuilding(localOffice, 3);
    ASSERT_EQ(client.state.observation().building(), business);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), 25);
    const std::int32_t price = client.proxies.building().salePrice(false);
    EXPECT_GE(price, 0) << "the merchant's price";
    EXPECT_EQ(client.proxies.dialogList().dialogFacts("SellBuildingDialog").amount, price);
    EXPECT_EQ(client.proxies.building().salePrice(true), -1) << "the player does not buy his own";
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), std::nullopt) << "the player's own building is not bought";

    openBuilding(otherOffice, 3);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), std::nullopt) << "another's building is not sold";
}

TEST_F(BuildingTradeTest, WithoutAMerchantTheSaleFindsNoBuyer)
{
    build(false);
    openBuilding(localOffice, 3);
    client.proxies.building().requestSell();
    EXPECT_EQ(askedKind(), 28);
}

TEST_F(BuildingTradeTest, ThePurchaseAsksOrTellsThatThePrivilegeIsMissing)
{
    build(false);
    // A residence needs no guild privilege; a business does, and the town has no guild.
    openBuilding(otherOffice, 49);
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), 26);
    openBuilding(otherOffice, 3);
    client.proxies.building().requestBuy();
    EXPECT_EQ(askedKind(), 29);
}

} // namespace
