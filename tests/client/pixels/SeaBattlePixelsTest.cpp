// A sea battle of two ships on the GL device, drawn by Mesa's software rasteriser into a back
// buffer of 320 × 240: the camera looks down on the battle, the open water shows between the
// ships and each ship's hull shows where the view projects its position. Frames are also
// written as PNG files.
#include "client/pixels/BundledViewFixture.h"

#include "client/Ui/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaBattleView.h"
#include "client/State/StateMgr.h"
#include "components/Object.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Sync/TimeInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SeaBattlePixels : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The views' light as the program configures it.
        ASSERT_TRUE(loadClientConfig()) << "the bundled client configuration";
        // The battle camera looks down and north (to +z) at the middle between the ships.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::SeaBattleView];
        camera = Client::GameCam::defaultRecord();
        camera.position = {0.0f, 60.0f, -60.0f, 1.0f};
        camera.target = {0.0f, 0.0f, 0.0f, 1.0f};
        camera.axis = {0.0f, -0.70710677f, 0.70710677f, 0.0f};
        // A fixed distance: no zoom, so the camera starts where the record puts it.
        camera.zoomSpeed = 0.0f;
        camera.minDist = 85.0f;
        camera.maxDist = 85.0f;
        camera.minPos = camera.minPos1 = {-800.0f, 0.0f, -800.0f, 1.0f};
        camera.maxPos = camera.maxPos1 = {800.0f, 0.0f, 800.0f, 1.0f};
        camera.nearDist = 1.0f;
        camera.farDist = 1600.0f;
        camera.fov = 60.0f;
        rules->shipTypes.resize(1);
        rules->shipTypes[0].battleAsset = "ship_cog_battle";
        rules->seaBattle.cloudLayer = "clouds_battle";
        client.timeInfo = &time;
        parts->stateMgr.init(&client, nullptr);
        parts->proxies.seaBattle().connect(&client);
        parts->proxies.game().setClient(&client);
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());

        // A player who has seen the battle's tip already: no dialog.
        player = Core::makeRef<Database::Trader>();
        player->kind = Database::Trader::kHumanPlayer;
        pirate = Core::makeRef<Database::Trader>();
        pirate->kind = Database::Trader::kFirstPirateKind;
        playerData = Core::makeRef<Database::PlayerData>();
        playerData->setValueC(Client::SeaBattleView::kInfoTipBit);
        player->playerData = playerData;
        parts->stateMgr.observation().setLocalPlayer(player.get());
        battle = Core::makeRef<Database::SeaBattle>();
        battle->setWind(0.0f);
    }
    void TearDown() override
    {
        if (view) {
            view->leave();
            view->release();
            view.reset();
        }
        parts->stateMgr.observation().observeSeaBattle(nullptr);
        parts->stateMgr.observation().setLocalPlayer(nullptr);
        parts->stateMgr.release();
        parts->proxies.seaBattle().connect(nullptr);
        if (battle) {
            battle->ships().clear();
        }
        battle.reset();
        ships.clear();
        convoys.clear();
        pirate.reset();
        player.reset();
        playerData.reset();
        BundledViewFixture::TearDown();
    }

    // A ship of the owner's convoy in the battle.
    Database::SeaBattleShip* addShip(float x, float heading, Database::Trader* owner)
    {
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->initialize(owner, nullptr, 0);
        convoys.push_back(convoy);
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(0);
        ship->setConvoy(convoy.get());
        ship->setMaximumHitPoints(100);
        ship->setHitPoints(100);
        ships.push_back(ship);
        auto record = Core::makeRef<Database::SeaBattleShip>();
        record->initialize(battle.get(), ship.get());
        record->pose().position = {x, 0.0f, 0.0f, 1.0f};
        record->pose().heading = heading;
        battle->ships().push_back(record);
        return record.get();
    }
    std::vector<std::uint8_t> drawFrame(float at, const std::string& name)
    {
        return BundledViewFixture::drawFrame(
            [&] {
                time.seconds = at;
                view->update(at);
            },
            [&] { view->render(); }, name);
    }
    bool pixelOf(const anim::Vector4& world, std::uint32_t& x, std::uint32_t& y)
    {
        Render::Vector4 screen;
        return view->projectToScreen({world.x, world.y, world.z, 1.0f}, screen) && pixelOfScreen(screen, x, y);
    }

    // The battle's water as its material gives it (0 … 1 times 255, truncated).
    static constexpr std::uint32_t kWaterColour = 0x1e4c7f;
    // The ships' wood, and their sails in the palette material's colours of their owners' classes:
    // a player's red, a pirate's black.
    static constexpr std::uint32_t kHullColour = 0x4c301c;
    static constexpr std::uint32_t kDeckColour = 0xa88454;
    static constexpr std::uint32_t kMastColour = 0x755433;
    static constexpr std::uint32_t kPlayersSailColour = 0xbf1919;
    static constexpr std::uint32_t kPiratesSailColour = 0x333338;

    Shared::TimeInfo time;
    Core::RefPtr<Database::Trader> player;
    Core::RefPtr<Database::PlayerData> playerData;
    Core::RefPtr<Database::SeaBattle> battle;
    std::vector<Core::RefPtr<Database::Ship>> ships;
    std::vector<Core::RefPtr<Database::Convoy>> convoys;
    Core::RefPtr<Database::Trader> pirate;
    Core::RefPtr<Client::SeaBattleView> view;
};

TEST_F(SeaBattlePixels, TwoShipsFortyUnitsApartShowOnTheWaterWhereTheViewProjectsThem)
{
    // The player's ship to the west, a pirate's to the east.
    Database::SeaBattleShip* west = addShip(-20.0f, 0.0f, player.get());
    Database::SeaBattleShip* east = addShip(20.0f, 3.14159265f, pirate.get());
    parts->stateMgr.observation().observeSeaBattle(battle.get());
    view = Core::makeRef<Client::SeaBattleView>();
    view->init(&client);
    view->enter();
    ASSERT_NE(view->water().unit(), nullptr) << "the battle map's water";
    const Components::Object* westObject = view->objectOf(west);
    const Components::Object* eastObject = view->objectOf(east);
    ASSERT_NE(westObject, nullptr);
    ASSERT_NE(eastObject, nullptr);

    float at = 0.0f;
    ASSERT_TRUE(drawUntilReady(
        [&] {
            time.seconds = (at += 0.1f);
            view->update(at);
        },
        [&] { view->render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    const std::vector<std::uint8_t> picture = drawFrame(at + 0.1f, "sea_battle");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    // The water between the ships, halfway and a little towards the camera.
    std::uint32_t waterX = 0;
    std::uint32_t waterY = 0;
    Render::Vector4 screen;
    const Render::Camera& eye = *view->camera()->getCamera();
    ASSERT_TRUE(view->projectToScreen({0.0f, 0.0f, -8.0f, 1.0f}, screen))
        << eye.position.x << " " << eye.position.y << " " << eye.position.z;
    ASSERT_TRUE(pixelOfScreen(screen, waterX, waterY)) << screen.x << " " << screen.y << " eye " << eye.position.x
                                                       << " " << eye.position.y << " " << eye.position.z << " target "
                                                       << eye.target.x << " " << eye.target.y << " " << eye.target.z;
    EXPECT_TRUE(near(colourAt(picture, waterX, waterY), kWaterColour))
        << std::hex << colourAt(picture, waterX, waterY) << " at " << std::dec << waterX << ", " << waterY;

    // Each ship where its position projects to: on the screen, in its wood or its sail.
    for (const Components::Object* ship : {westObject, eastObject}) {
        const anim::Vector4& position = ship->transform().translation();
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        ASSERT_TRUE(pixelOf(position, x, y)) << position.x;
        const std::uint32_t colour = colourAt(picture, x, y);
        EXPECT_TRUE(near(colour, kHullColour) || near(colour, kDeckColour) || near(colour, kMastColour) ||
                    near(colour, kPlayersSailColour) || near(colour, kPiratesSailColour))
            << std::hex << colour << " at " << std::dec << x << ", " << y;
    }
    // The two ships stand apart on the screen, the water between them.
    std::uint32_t westX = 0;
    std::uint32_t eastX = 0;
    std::uint32_t y = 0;
    ASSERT_TRUE(pixelOf(westObject->transform().translation(), westX, y));
    ASSERT_TRUE(pixelOf(eastObject->transform().translation(), eastX, y));
    EXPECT_LT(westX + 20, eastX);

    // Each half of the picture holds one ship: its hull, its deck and its mast in the ships' wood,
    // its sail in its owner's colour and none in the other's; no fallback checker anywhere.
    const std::uint32_t middle = (westX + eastX) / 2;
    struct Half {
        const char* name;
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t sail;
        std::uint32_t otherSail;
    };
    const Half halves[] = {{"the player's, west", 0, middle, kPlayersSailColour, kPiratesSailColour},
                           {"the pirate's, east", middle, kWidth, kPiratesSailColour, kPlayersSailColour}};
    for (const Half& half : halves) {
        SCOPED_TRACE(half.name);
        const auto count = [&](std::uint32_t colour) { return countNear(picture, half.from, 0, half.to, kHeight, colour); };
        EXPECT_GE(count(kHullColour), 100u);
        EXPECT_GE(count(kDeckColour), 100u);
        EXPECT_GE(count(kMastColour), 10u);
        EXPECT_GE(count(half.sail), 300u);
        EXPECT_EQ(count(half.otherSail), 0u);
        EXPECT_EQ(count(0xff00ff) + count(0x000000), 0u);
    }
}

} // namespace
