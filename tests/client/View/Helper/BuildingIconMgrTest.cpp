// The icons of the player's own buildings: a sign on each building whose site is still open (21
// while it waits for goods, 43 otherwise) outside the ownership view, and the ownership sign 33
// on every own building in it; other traders' buildings carry none. The registry's icon
// operations are recorded.
#include "client/View/Helper/BuildingIconMgr.h"
#include "client/View/Object/BuildingComponent.h"
#include "components/Container.h"
#include "components/Object.h"
#include "core/Messaging/MessageCentral.h"
#include "core/StringDatabase.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Client::BuildingIconMgr;

// The icon operations as "+id:icon@place" and "-id:icon".
class RecordingIcons final : public BuildingIconMgr {
public:
    std::vector<std::string> calls;

protected:
    void attachIcon(Components::Object* object, std::int32_t icon, std::uint8_t place) override
    {
        ASSERT_NE(icon, kNoIcon) << "the empty icon is never attached";
        calls.push_back("+" + std::to_string(object->id()) + ":" + std::to_string(icon) + "@" +
                        std::to_string(place));
    }
    void detachIcon(Components::Object* object, std::int32_t icon) override
    {
        calls.push_back("-" + std::to_string(object->id()) + ":" + std::to_string(icon));
    }
};

// How a building's site stands.
enum class Site { None, Open, WaitingForGoods, Closed };

class BuildingIconMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        town = Core::makeRef<Database::Town>();
        player = Core::makeRef<Database::Trader>();
        other = Core::makeRef<Database::Trader>();
        office = Core::makeRef<Database::Office>();
        office->town = town;
        player->offices.push_back(office);
        otherOffice = Core::makeRef<Database::Office>();
        otherOffice->town = town;
        other->offices.push_back(otherOffice);
        m_strings = std::make_unique<TestSupport::ReplacedInstance<Core::StringDatabase>>(
            Core::makeRef<Core::StringDatabase>().get());
        m_central = std::make_unique<TestSupport::ReplacedInstance<Core::MessageCentral>>(
            Core::makeRef<Core::MessageCentral>().get());
        container = Core::makeRef<Components::Container>();
        icons.bind(player.get(), nullptr, nullptr, town.get());
    }
    void TearDown() override
    {
        icons.reset();
        container->clear();
        container.reset();
        buildings.clear();
        m_central.reset();
        m_strings.reset();
        player->offices.clear();
        other->offices.clear();
    }

    // A building of the type and office with its object (id) and its logic component.
    Components::Object* add(std::uint32_t id, std::uint8_t type, Database::Office* owner, Site site)
    {
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->office = owner;
        if (site != Site::None) {
            building->construction = Database::BuildingConstruction::create();
            building->construction->applyActive(site == Site::WaitingForGoods ? 1 : 0);
            if (site == Site::Closed) {
                building->setState(1);
            }
        }
        Components::Object* object = container->create(id);
        object->addInterface(Core::makeRef<Client::BuildingComponent>(building.get(), nullptr).get());
        buildings.push_back(building);
        icons.addBuilding(building.get(), object, true);
        return object;
    }

    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Database::Trader> player;
    Core::RefPtr<Database::Trader> other;
    Core::RefPtr<Database::Office> office;
    Core::RefPtr<Database::Office> otherOffice;
    Core::RefPtr<Components::Container> container;
    std::vector<Core::RefPtr<Database::Building>> buildings;
    RecordingIcons icons;
    std::unique_ptr<TestSupport::ReplacedInstance<Core::StringDatabase>> m_strings;
    std::unique_ptr<TestSupport::ReplacedInstance<Core::MessageCentral>> m_central;
};

TEST_F(BuildingIconMgrTest, OwnBuildingsCarryTheirSiteSignOutsideAndTheOwnershipSignInsideTheView)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        bool own;
        Site site;
        std::vector<std::string> outside; // on creation, and again on leaving the ownership view
        std::vector<std::string> inside;  // on entering the ownership view
        bool listedAsOwn;
    };
    const Case cases[] = {
        {"a finished building", 5, true, Site::None, {}, {"+1:33@0"}, false},
        {"an open site", 5, true, Site::Open, {"+1:43@0"}, {"-1:21", "-1:43", "+1:33@0"}, true},
        {"a site waiting for goods", 12, true, Site::WaitingForGoods, {"+1:21@0"}, {"-1:21", "-1:43", "+1:33@0"},
         true},
        {"a site whose own state is set", 0, true, Site::Closed, {}, {"+1:33@0"}, false},
        {"a type-49 site", 49, true, Site::Open, {"+1:43@0"}, {"-1:21", "-1:43", "+1:33@0"}, true},
        {"another trader's site", 5, false, Site::Open, {}, {}, false},
        {"a public building of type 36", 36, false, Site::None, {}, {"+1:33@0"}, false},
        {"a public building of type 23", 23, false, Site::Open, {}, {}, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        icons.bind(player.get(), nullptr, nullptr, town.get());
        icons.calls.clear();
        add(1, each.type, each.own ? office.get() : otherOffice.get(), each.site);
        EXPECT_EQ(icons.calls, each.outside);
        EXPECT_EQ(icons.ownBuildings().size(), each.listedAsOwn ? 1u : 0u);

        icons.calls.clear();
        icons.setOwnView(true);
        EXPECT_EQ(icons.calls, each.inside);
        icons.calls.clear();
        icons.setOwnView(true);
        EXPECT_TRUE(icons.calls.empty()) << "an unchanged flag changes nothing";

        icons.calls.clear();
        icons.setOwnView(false);
        std::vector<std::string> leaving;
        if (!each.inside.empty()) {
            leaving.push_back("-1:33");
        }
        leaving.insert(leaving.end(), each.outside.begin(), each.outside.end());
        EXPECT_EQ(icons.calls, leaving);
        container->clear();
    }
}

TEST_F(BuildingIconMgrTest, BuildingsMadeInTheOwnershipViewAndRemovedBuildingsDropTheirSigns)
{
    icons.setOwnView(true);
    icons.calls.clear();
    add(1, 5, office.get(), Site::Open);
    add(2, 5, office.get(), Site::None);
    add(3, 37, nullptr, Site::None);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"+1:33@0", "+2:33@0", "+3:33@0"}));
    ASSERT_EQ(icons.ownViewList().size(), 3u);

    icons.calls.clear();
    icons.removeBuilding(buildings[0].get(), 1);
    icons.removeBuilding(buildings[2].get(), 3);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-1:21", "-1:43", "-1:33", "-3:33"}));
    ASSERT_EQ(icons.ownViewList().size(), 1u);
    EXPECT_EQ(icons.ownViewList().front()->id(), 2u);
    EXPECT_TRUE(icons.ownBuildings().empty());

    // Leaving the view signs only what is still there; a reset forgets everything.
    icons.calls.clear();
    icons.setOwnView(false);
    EXPECT_EQ(icons.calls, (std::vector<std::string>{"-2:33"}));
    icons.reset();
    EXPECT_TRUE(icons.ownViewList().empty());
    icons.calls.clear();
    icons.setOwnView(true);
    EXPECT_TRUE(icons.calls.empty());
}

} // namespace
