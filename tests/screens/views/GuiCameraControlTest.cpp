// The camera control over its bundled movie, in a client whose state manager, proxies, send
// queue and GUI player are real and whose current view records its camera inputs: the window's
// edges, the camera and modifier keys, right clicks and drags, leaving the movie for another one
// above it, and the hot-slot keys; the movie's bindings and layout; the state manager opening it.
#include "client/Action/Send/ActionConvoy.h"
#include "client/ClientDataDouble.h"
#include "client/ControlBinding.h"
#include "client/ControlConfig.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/QueuedRequests.h"
#include "client/StateMgrFixture.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/window/Window.h"
#include "screens/views/GuiCameraControl.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "support/GuiMovies.h"
#include "support/ReplacedInstance.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using NGFxGUI::GuiCameraControl;
using Input = std::pair<std::uint32_t, std::int32_t>;
using Inputs = std::vector<Input>;

// Full path of the control's clip. Its CRC-32 is the element id that findElement looks up, and the
// layout test puts the path before child names when it reads their variables.
constexpr const char* kClip = "_level0.cameracontrol";

// A view that records its camera inputs and counts its picks.
class CameraView final : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    // Appends without merging repeats, so a test compares both the exact order of the commands and
    // the absence of surplus ones.
    void cameraInput(std::uint32_t command, std::int32_t value) override { inputs.emplace_back(command, value); }
    void updateHoverInfo() override { ++picks; }

    // Returns the inputs recorded since the last call and leaves the list empty, so consecutive
    // expectations don't see each other's inputs. Calling it bare throws away whatever the setup
    // steps caused.
    Inputs take() { return std::exchange(inputs, {}); }

    Inputs inputs;
    // Not reset by take(); a test that counts picks sets this to zero itself once its preparatory
    // moves are done.
    int picks = 0;
};

// Makes a view current under a chosen kind by calling enter directly, so a test can switch between
// sea map and town without running a state change.
class CameraViews final : public Client::ViewMgr {
public:
    void show(Client::View* view, std::int32_t kind) { enter(Core::RefPtr<Client::View>(view), kind); }
};

// The getters hand out this object's own members, so the code under test works on the same
// proxies, state manager, queue, views and window that the tests inspect and change.
class CameraClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::ViewMgr* getViewMgr() override { return &views; }
    HWND getMainWindow() override { return &window; }

    window::RecordingWindow window{WS_POPUP, {0, 0, 1280, 720}};
    // Declared before the state manager, which is given its address in init, so the queue is
    // constructed first and destroyed last of the two.
    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
    CameraViews views;
};

class CameraControl : public ::testing::Test {
protected:
    // Wires the client completely before the movie is created: the screen needs its registration,
    // the proxies and a current view from the start. A constructor cannot use the ASSERT macros,
    // so a failed load just leaves the pointers null, and the tests check m_screen before using
    // it.
    CameraControl()
    {
        client.guiPlayer = player;
        client.guiSignals = &signals;
        // Signals go through the player's own message queue, which is why dispatch() must run that
        // queue as well before the effect of a signal can be expected.
        signals.subscribe(player->messageQueue());
        client.state.init(&client, &client.requests);
        client.proxies.connect(&client);
        client.window.setClientSize(1280, 720);
        client.views.show(view.get(), Client::ViewMgr::kSeaMap);
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        m_movie = player->createMovie("Ui/GuiCameraControl.swf", &client.proxies, false, 2, 0);
        if (m_movie != nullptr) {
            m_screen = NGFxGUI::guiCast<GuiCameraControl>(m_movie->findElement(NGFxGUI::crc32(kClip)));
        }
    }
    ~CameraControl() override
    {
        // The movies go first, while the client, the proxies and the view they were built on still
        // exist; members are destroyed only after this body has finished.
        player->closeAllMovies();
        player->purgeClosedMovies();
        client.views.setGameViews(false);
        client.state.observation().clear();
        client.state.observation().destroy();
        client.proxies.reset();
        client.requests.clear();
    }

    // Runs the queue of each movie first and the player's queue after them. The input helpers
    // below call it after their event, so a test can check results straight away without pumping
    // anything itself.
    void dispatch() const
    {
        for (const auto& movie : player->movies()) {
            movie->queue().dispatchAll();
        }
        player->messageQueue().dispatchAll();
    }
    // Takes the position in pixels. Button 0 is the left one and 1 the right; the default has no
    // meaning for a plain move.
    void mouse(int type, float x, float y, int button = 0)
    {
        movie::MouseEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        event.button = button;
        player->handleMouseEvent(event);
        dispatch();
    }
    // The code is the id of a game control, not a keyboard code. Ids from 0x80000000 up turn
    // negative in the event's signed field but keep their bits, and the cast is required because
    // the braces reject a narrowing conversion.
    void key(bool down, std::uint32_t code)
    {
        player->handleKeyEvent({down ? movie::KeyEvent::kKeyDown : movie::KeyEvent::kKeyUp,
                                static_cast<std::int32_t>(code)},
                               true);
        dispatch();
    }
    void signal(Client::GuiSignalId id, std::int32_t a = 0)
    {
        signals.send(id, a, -1, 0);
        dispatch();
    }
    bool pointerOverView() { return client.proxies.townInfo().cursorInfo().overView; }

    // Element ids come from the message centre.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Members are constructed in the order written, so the message centre is in place before the
    // GUI below creates anything that asks for element ids, and it outlives the GUI on the way
    // out.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    TestSupport::GuiMovies gui;
    NGFxGUI::CGFxPlayer* player = gui.player.get();
    Client::GuiSignalDispatcher signals;
    // Held here as well as by the view manager, so the recorded inputs stay readable after a test
    // has taken the current view away.
    Core::RefPtr<CameraView> view = Core::makeRef<CameraView>();
    CameraClient client;
    // This pointer and the next are borrowed: the player owns the movie, and they dangle once the
    // destructor has purged it.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
    GuiCameraControl* m_screen = nullptr;
};

// Asks edgeCheck directly, without pointer events. With margin m, a near edge covers 0 up to but
// not including m, and a far edge covers w − m to w + 2 inclusive. For a width of 1280 and m = 5
// that is 0 to below 5 on the left and 1275 to 1282 on the right.
TEST_F(CameraControl, TheWindowEdgesEndTwoPixelsBeyondTheClientAreaAndFollowItsSize)
{
    ASSERT_NE(m_screen, nullptr);
    struct Case {
        std::int32_t width, height;
        double x, y;
        std::uint32_t flags;
    };
    constexpr std::uint32_t kTop = GuiCameraControl::kEdgeTop;
    constexpr std::uint32_t kBottom = GuiCameraControl::kEdgeBottom;
    constexpr std::uint32_t kLeft = GuiCameraControl::kEdgeLeft;
    constexpr std::uint32_t kRight = GuiCameraControl::kEdgeRight;
    // The margin is 5 pixels at movie scale 1: the right edge starts after w − 6.
    const Case cases[] = {
        {1280, 720, 640.0, 360.0, 0},
        {1280, 720, 1274.0, 360.0, 0},    // w − m − 1
        {1280, 720, 1275.0, 360.0, kRight},
        {1280, 720, 1282.0, 360.0, kRight}, // w + 2
        {1280, 720, 1283.0, 360.0, 0},      // beyond w + 2
        {1280, 720, 0.0, 360.0, kLeft},
        {1280, 720, 4.0, 360.0, kLeft},
        {1280, 720, 5.0, 360.0, 0},
        {1280, 720, -1.0, 360.0, 0},
        {1280, 720, 640.0, 714.0, 0},
        {1280, 720, 640.0, 715.0, kBottom},
        {1280, 720, 640.0, 722.0, kBottom},
        {1280, 720, 640.0, 723.0, 0},
        {1280, 720, 640.0, 4.0, kTop},
        {1280, 720, 1280.0, 0.0, kRight | kTop},
        {1280, 720, 2.0, 718.0, kLeft | kBottom},
        // The other window size is the one that counts, not the GUI's display size.
        {800, 600, 797.0, 300.0, kRight},
        {800, 600, 1275.0, 300.0, 0},
        // An area narrower than the margin has no far edge (its start wraps around).
        {3, 3, 4.0, 1.0, kLeft | kTop},
    };
    for (const Case& c : cases) {
        // The size changes between cases on the same screen, so the check has to read the window
        // at the time of the call. At 800 wide the right edge starts at 795: 797 hits it, while
        // 1275, an edge position in the larger window, lies far outside.
        client.window.setClientSize(c.width, c.height);
        EXPECT_EQ(m_screen->edgeCheck(c.x, c.y), c.flags)
            << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }
    // At movie scale 2 the margin is 10 pixels.
    client.window.setClientSize(1280, 720);
    // The margin grows with the movie's scale, 5 × 2 = 10, so the right edge now starts at 1280 −
    // 10 = 1270 and 9 still counts as left.
    m_movie->applyScale(2.0);
    EXPECT_EQ(m_screen->edgeCheck(1269.0, 360.0), 0u);
    EXPECT_EQ(m_screen->edgeCheck(1270.0, 360.0), kRight);
    EXPECT_EQ(m_screen->edgeCheck(9.0, 360.0), kLeft);
}

// Crossing into an edge sends its command with 1 and leaving it sends the same command with 0. The
// commands seen here are 5 for the top, 7 for the right and 8 for the left.
TEST_F(CameraControl, ThePointerEntersAndLeavesTheEdgesThroughTheViewsEdgeInputs)
{
    ASSERT_NE(m_screen, nullptr);
    view->take();
    mouse(movie::MouseEvent::kMove, 640.0f, 360.0f);
    EXPECT_EQ(view->take(), Inputs{});
    mouse(movie::MouseEvent::kMove, 1280.0f, 2.0f);
    EXPECT_EQ(view->take(), (Inputs{{7, 1}, {5, 1}})) << "right, then top";
    // The pointer stays at y = 2, inside the top edge, so command 5 is not sent again: only the
    // edges that changed produce input.
    mouse(movie::MouseEvent::kMove, 1.0f, 2.0f);
    EXPECT_EQ(view->take(), (Inputs{{7, 0}, {8, 1}})) << "the right edge goes before the left one comes";
    mouse(movie::MouseEvent::kMove, 640.0f, 360.0f);
    EXPECT_EQ(view->take(), (Inputs{{8, 0}, {5, 0}}));
    EXPECT_EQ(m_screen->lastEdgeX(), 640.0);
    EXPECT_EQ(m_screen->lastEdgeY(), 360.0);
    // While inactive the edges do not scroll.
    m_screen->setActive(false);
    mouse(movie::MouseEvent::kMove, 1280.0f, 360.0f);
    EXPECT_EQ(view->take(), Inputs{});
}

// An edge can already be scrolling when the automatic camera takes over. The test enters the right
// edge first, so that the later signal has something to release.
TEST_F(CameraControl, UnderTheAutomaticCameraTheEdgesDoNotScrollAndTheCameraSignalSwitchesThemOff)
{
    ASSERT_NE(m_screen, nullptr);
    mouse(movie::MouseEvent::kMove, 1280.0f, 360.0f);
    EXPECT_EQ(view->take(), (Inputs{{7, 1}}));
    // The camera's own moves switch nothing off while the player has the camera.
    signal(Client::GuiSignalId::CameraMoved);
    EXPECT_EQ(view->take(), Inputs{});
    client.state.setAutomaticCamera(true);
    // The same signal that did nothing a moment ago now releases the right edge, because the state
    // manager reports the automatic camera. The pointer hasn't moved in between.
    signal(Client::GuiSignalId::CameraMoved);
    EXPECT_EQ(view->take(), (Inputs{{7, 0}}));
    EXPECT_EQ(m_screen->edges(), 0u);
    mouse(movie::MouseEvent::kMove, 2.0f, 2.0f);
    EXPECT_EQ(view->take(), Inputs{}) << "the pointer at a window edge does not scroll";
    EXPECT_EQ(m_screen->edgeCheck(1280.0, 360.0), 0u);
}

// Pairs each control id with the camera command it sends, 1 on press and 0 on release. The
// modifiers send no command of their own; they are kept as flags on the screen and mirrored on the
// proxies.
TEST_F(CameraControl, TheCameraAndModifierKeysDriveTheCameraAndTheProxiesFlags)
{
    ASSERT_NE(m_screen, nullptr);
    struct Case {
        std::uint32_t control;
        std::uint32_t code;
    };
    const Case cases[] = {{0xDD3EB80Du, 9}, {0xAA8CF981u, 10}, {0xCC148ED2u, 4},
                          {0xA4A67C27u, 3}, {0xC4CCE614u, 1},  {0xDBBDA88Du, 2}};
    for (const Case& c : cases) {
        view->take();
        key(true, c.control);
        key(false, c.control);
        EXPECT_EQ(view->take(), (Inputs{{c.code, 1}, {c.code, 0}})) << std::hex << c.control;
    }
    // The scroll option's key is bound but does nothing.
    key(true, 0xF8F0AEEBu);
    EXPECT_EQ(view->take(), Inputs{});

    key(true, GuiCameraControl::kShiftKey);
    key(true, GuiCameraControl::kControlKey);
    key(true, GuiCameraControl::kAltKey);
    EXPECT_TRUE(m_screen->shiftHeld() && m_screen->controlHeld() && m_screen->altHeld());
    EXPECT_TRUE(client.proxies.shiftHeld && client.proxies.controlHeld && client.proxies.altHeld);
    // Releasing one modifier must leave the other two alone, on the screen and on the proxies
    // alike.
    key(false, GuiCameraControl::kControlKey);
    EXPECT_FALSE(m_screen->controlHeld());
    EXPECT_FALSE(client.proxies.controlHeld);
    EXPECT_TRUE(client.proxies.shiftHeld && client.proxies.altHeld);
}

TEST_F(CameraControl, ARightClickCallsTheRightClickButARightDragOnlyTurnsTheCamera)
{
    ASSERT_NE(m_screen, nullptr);
    // In the town view a release does nothing of its own: every pick comes from a right click.
    client.views.show(view.get(), Client::ViewMgr::kTown);
    // Places the pointer at the point of the press beforehand, so the drag is measured from a
    // known position; the inputs and picks of this move are then discarded.
    mouse(movie::MouseEvent::kMove, 600.0f, 400.0f);
    view->take();
    view->picks = 0;

    mouse(movie::MouseEvent::kButtonDown, 600.0f, 400.0f, 1);
    EXPECT_TRUE(client.proxies.rightButtonHeld);
    mouse(movie::MouseEvent::kButtonUp, 600.0f, 400.0f, 1);
    EXPECT_EQ(view->take(), (Inputs{{16, 1}, {16, 0}}));
    EXPECT_EQ(view->picks, 1) << "the right click picks what lies under the pointer";
    EXPECT_FALSE(client.proxies.rightButtonHeld);

    view->picks = 0;
    mouse(movie::MouseEvent::kButtonDown, 600.0f, 400.0f, 1);
    // The drag is sent as differences from the previous position: 630 − 600 = 30 as command 11 and
    // 390 − 400 = −10 as command 12. Moving with the button down also marks the press as a drag,
    // which is what keeps the release from picking.
    mouse(movie::MouseEvent::kMove, 630.0f, 390.0f);
    EXPECT_TRUE(m_screen->rightDrag());
    mouse(movie::MouseEvent::kButtonUp, 630.0f, 390.0f, 1);
    EXPECT_EQ(view->take(), (Inputs{{16, 1}, {11, 30}, {12, -10}, {16, 0}}));
    EXPECT_EQ(view->picks, 0) << "a drag is no click";
    EXPECT_FALSE(m_screen->rightDrag());

    // The pointer's position goes to the picking, in pixels.
    EXPECT_EQ(client.proxies.townInfo().cursorInfo().x, 630.0f);
    EXPECT_EQ(client.proxies.townInfo().cursorInfo().y, 390.0f);
}

TEST_F(CameraControl, ALeftClickAndTheWheelReachThePickingOfTheCurrentView)
{
    ASSERT_NE(m_screen, nullptr);
    mouse(movie::MouseEvent::kMove, 600.0f, 400.0f);
    view->picks = 0;
    mouse(movie::MouseEvent::kButtonDown, 600.0f, 400.0f, 0);
    mouse(movie::MouseEvent::kButtonUp, 600.0f, 400.0f, 0);
    // Press and release together make one pick, not one each.
    EXPECT_EQ(view->picks, 1);
    view->take();
    struct Case {
        float delta;
        Inputs zoom;
    };
    // Outside the building placement the wheel zooms (camera command 13 with −steps).
    const Case cases[] = {{120.0f, {{13, -1}}}, {-3.0f, {{13, 1}}}, {0.0f, {}}};
    // Only the sign of the delta matters: 120 gives a single step of −1, −3 gives a single step of
    // +1, and 0 sends nothing. The event is built by hand because mouse() has no wheel delta.
    for (const Case& c : cases) {
        movie::MouseEvent wheel;
        wheel.type = movie::MouseEvent::kWheel;
        wheel.x = 600.0f;
        wheel.y = 400.0f;
        wheel.wheelDelta = c.delta;
        player->handleMouseEvent(wheel);
        dispatch();
        EXPECT_EQ(view->take(), c.zoom) << c.delta;
    }
    // Without a current view a click does nothing.
    client.views.setGameViews(false);
    mouse(movie::MouseEvent::kButtonDown, 600.0f, 400.0f, 0);
    mouse(movie::MouseEvent::kButtonUp, 600.0f, 400.0f, 0);
    // Still the one pick from the first click, as the counter was not reset.
    EXPECT_EQ(view->picks, 1);
}

// Once the pointer is over another movie, the control can't rely on getting the key releases, so
// it has to stop the camera and drop the modifiers itself.
TEST_F(CameraControl, MovingOntoAMovieAboveWhileACameraKeyIsHeldStopsTheCamera)
{
    ASSERT_NE(m_screen, nullptr);
    // A bar along the bottom of the stage in a movie one layer up, as the HUD lies over the view.
    const std::string bar = "<movie width=\"1920\" height=\"1200\">\n"
                            "  <clip name=\"bar\" y=\"1000\" width=\"1920\" height=\"200\" color=\"#404040\"/>\n"
                            "</movie>\n";
    movie::MovieReadResult read = movie::readMovie(bar.data(), bar.size());
    ASSERT_TRUE(read.movie) << read.error;
    // Layer 3 lies above the control's layer 2. The movie must also take input, or the pointer
    // would pass through the bar to the control.
    auto above = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
    above->attachView(std::make_unique<movie::MovieView>(read.movie));
    above->setTakesInput(true);
    player->insertMovie(above.get());

    mouse(movie::MouseEvent::kMove, 600.0f, 400.0f);
    EXPECT_TRUE(pointerOverView());
    EXPECT_EQ(m_screen->focusedElement(), m_screen->inputHolder());
    key(true, GuiCameraControl::kShiftKey);
    key(true, 0xC4CCE614u); // forward
    EXPECT_EQ(view->take(), (Inputs{{1, 1}}));

    // At y = 1100 the pointer is on the bar, which spans 1000 to 1200, and past 722, the last
    // position of the bottom edge in a 720-pixel window, so no edge input mixes with the stops.
    // All six movement commands are stopped, although only forward was held.
    mouse(movie::MouseEvent::kMove, 600.0f, 1100.0f);
    EXPECT_EQ(view->take(), (Inputs{{9, 0}, {10, 0}, {4, 0}, {3, 0}, {1, 0}, {2, 0}}));
    EXPECT_FALSE(pointerOverView());
    EXPECT_FALSE(m_screen->shiftHeld());
    EXPECT_FALSE(client.proxies.shiftHeld);

    mouse(movie::MouseEvent::kMove, 600.0f, 400.0f);
    EXPECT_TRUE(pointerOverView());
    EXPECT_EQ(m_screen->focusedElement(), m_screen->inputHolder());
    // Coming back doesn't resume the forward movement, even though no release of that key was ever
    // sent.
    EXPECT_EQ(view->take(), Inputs{});
    // Takes the extra movie out again before the local proxies of this test's scope go, so the
    // fixture's teardown deals with the control's movie alone.
    player->removeMovie(above.get());
}

// The player's convoy, selected, and a second one of his.
class HotSlots : public CameraControl {
protected:
    HotSlots()
    {
        client.state.observation().setLocalPlayer(trader);
        client.state.observation().setLocalPlayerSlot(0);
    }
    // The world and its convoys belong to this class and are destroyed before the base destructor
    // runs. Whatever may still refer to them, namely the observation, the proxies and the queued
    // requests, has to be emptied here; the same calls in the base would come too late.
    ~HotSlots() override
    {
        client.state.observation().clear();
        client.state.observation().destroy();
        client.proxies.reset();
        client.requests.clear();
    }

    // Picks out the convoy-to-slot requests in queue order. The pointers are borrowed from the
    // queue, so they must not be used after it has been cleared.
    std::vector<const Client::ActionPlayerConvoyToSlot*> sent() const
    {
        return ClientTest::queuedRequests<Client::ActionPlayerConvoyToSlot>(client.requests);
    }

    // The order of these members matters: the trader is taken from the finished world, and the
    // convoys are then added to that trader.
    Database::WorldOwner world =
        TestSupport::TestWorld().town().trader({.home = 0, .player = true}).build();
    Database::Trader* trader = world->traders()[0].get();
    Database::Convoy& first = TestSupport::TestWorld::addConvoy(*trader, nullptr, {.ships = 1});
    Database::Convoy& second = TestSupport::TestWorld::addConvoy(*trader, nullptr, {.ships = 1});
};

TEST_F(HotSlots, ShiftThreeStoresTheSelectedConvoyInSlotThreeAndThreeAloneSelectsIt)
{
    ASSERT_NE(m_screen, nullptr);
    constexpr std::uint32_t kThree = 0xCF97A249u;
    client.state.observation().observeConvoy(&first);
    key(true, GuiCameraControl::kShiftKey);
    // With Shift held the digit stores instead of selecting. That queues a request carrying the
    // trader, the convoy and the slot; the slot itself stays empty until the answer arrives.
    key(true, kThree);
    key(false, kThree);
    key(false, GuiCameraControl::kShiftKey);
    const auto stored = sent();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->payload().slot, 3);
    EXPECT_EQ(stored[0]->payload().convoy.get(), &first);
    EXPECT_EQ(stored[0]->payload().trader.get(), trader);

    // The server's answer fills the slot; with another convoy selected, 3 selects the stored one.
    trader->playerData->setConvoyInSlot(3, &first);
    client.state.observation().observeConvoy(&second);
    key(true, kThree);
    EXPECT_EQ(client.state.observation().convoy(), &first);
    EXPECT_EQ(sent().size(), 1u) << "selecting stores nothing";

    // An empty slot selects nothing; without a selected convoy Shift stores nothing.
    key(true, 0x2199C365u); // 1
    EXPECT_EQ(client.state.observation().convoy(), &first);
    client.state.observation().observeConvoy(nullptr);
    // Shift stays down from here to the end of the test, so the 0 key further on stores the second
    // convoy rather than selecting from a slot.
    key(true, GuiCameraControl::kShiftKey);
    key(true, 0x2199C365u);
    EXPECT_EQ(sent().size(), 1u);
    // 0 is the tenth slot.
    client.state.observation().observeConvoy(&second);
    key(true, 0xC922D335u);
    ASSERT_EQ(sent().size(), 2u);
    // The tenth slot has the number 0, not 10, so the digit on the key and the slot number agree
    // for this key as they do for 3.
    EXPECT_EQ(sent()[1]->payload().slot, 0);
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiCameraControl.swf"); }

TEST(CameraControlMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    // The unchanged movie has to bind first; otherwise the failures below would prove nothing
    // about the missing clip.
    EXPECT_TRUE(ScreenTest::initOver<GuiCameraControl>(movie, kClip, &proxies));
    for (const char* clip : {"inputholder", "cam_up", "cam_back", "scroll_option", "button_shift", "button_alt",
                             "button_1", "button_9", "button_0"}) {
        std::string broken = movie;
        // The closing quote is part of the search text, so a name can't match the beginning of a
        // longer one.
        const std::string quoted = std::string("<clip name=\"") + clip + "\"";
        const std::size_t at = broken.find(quoted);
        // Stops the test if the movie no longer contains the clip; replace() would otherwise throw
        // on a position of npos.
        ASSERT_NE(at, std::string::npos) << clip;
        broken.replace(at, quoted.size(), "<clip name=\"missing\"");
        EXPECT_FALSE(ScreenTest::initOver<GuiCameraControl>(broken, kClip, &proxies)) << clip;
    }
}

// The holder catches the pointer across the whole 1920 by 1200 stage, while the buttons exist to
// receive keys. They are therefore kept invisible, yet still laid out without overlaps.
TEST(CameraControlMovie, TheInputHolderCoversTheStageAndTheKeyButtonsLieApartOnIt)
{
    const std::vector<std::string> buttons = {
        "cam_up",       "cam_down",       "cam_left",   "cam_right", "cam_forward", "cam_back",   "scroll_option",
        "button_shift", "button_control", "button_alt", "button_1",  "button_2",    "button_3",   "button_4",
        "button_5",     "button_6",       "button_7",   "button_8",  "button_9",    "button_0"};
    ScreenTest::expectMovieLayout(
        {"GuiCameraControl.swf", kClip, &ScreenTest::screenOf<GuiCameraControl>, {{"", buttons, {"inputholder"}}}});
    const std::string text = bundledMovie();
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(result.movie) << result.error;
    movie::MovieView view(result.movie);
    const std::string root = std::string(kClip) + ".";
    EXPECT_EQ(view.getVariable((root + "inputholder._width").c_str()).toNumber(), 1920.0);
    EXPECT_EQ(view.getVariable((root + "inputholder._height").c_str()).toNumber(), 1200.0);
    // (960, 600) is the centre of the stage.
    EXPECT_TRUE(view.hitTest(960.0f, 600.0f)) << "the pointer over the view meets the movie";
    for (const std::string& name : buttons) {
        EXPECT_FALSE(view.getVariable((root + name + "._visible").c_str()).toBool()) << name << ": keys alone press it";
    }
}

// Guards against a mistyped or removed id: a key bound to an id that is not among the built-in
// controls could not be matched to any of them. The ids are those of the camera keys, the scroll
// option and the ten digits.
TEST(CameraControlKeys, TheKeysTheCameraControlMapsAreControlsOfTheGame)
{
    const std::uint32_t ids[] = {0xDD3EB80Du, 0xAA8CF981u, 0xCC148ED2u, 0xA4A67C27u, 0xC4CCE614u, 0xDBBDA88Du,
                                 0xF8F0AEEBu, 0x2199C365u, 0xB89092DFu, 0xCF97A249u, 0x51F337EAu, 0x26F4077Cu,
                                 0xBFFD56C6u, 0xC8FA6650u, 0x58457BC1u, 0x2F424B57u, 0xC922D335u};
    const std::vector<Client::ControlBinding> controls = Client::ControlConfig::builtInControls();
    for (const std::uint32_t id : ids) {
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [id](const Client::ControlBinding& control) { return control.id == id; }))
            << std::hex << id;
    }
}

// Entering a main state opens the camera control over the view through the registered screen.
class CameraControlStates : public ClientTest::StateMgrFixture {
protected:
    CameraControlStates()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
    }
    // Closes the movies while the message centre declared below and the base fixture's client are
    // still alive.
    ~CameraControlStates() override
    {
        player->closeAllMovies();
        player->purgeClosedMovies();
    }
    // Searches all movies because a state change can leave a closed one in the list until it is
    // purged. Skipping closed movies makes sure the caller gets the control of the current state,
    // or null if none is open.
    GuiCameraControl* cameraControl() const
    {
        for (const auto& movie : player->movies()) {
            auto* screen = NGFxGUI::guiCast<GuiCameraControl>(movie->findElement(NGFxGUI::crc32(kClip)));
            if (screen != nullptr && !movie->isClosed()) {
                return screen;
            }
        }
        return nullptr;
    }

    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
};

// Both states are entered one after the other in the same client, so the second pass also covers
// opening the control anew after leaving the sea map.
TEST_F(CameraControlStates, TheSeaMapAndTheTownStatesOpenTheCameraControlAsTheirMoviesScreen)
{
    for (const std::uint32_t target : {Client::StateMgr::kSeaMap, Client::StateMgr::kTown}) {
        goTo(target);
        GuiCameraControl* screen = cameraControl();
        ASSERT_NE(screen, nullptr) << target;
        EXPECT_EQ(screen->movie()->activeScreen(), screen);
        // No pointer event is sent in this test: focus on the input holder and the over-view flag
        // must be set by the opening itself, so that keys and picking work before the mouse first
        // moves.
        EXPECT_EQ(screen->focusedElement(), screen->inputHolder());
        EXPECT_TRUE(client.proxies.townInfo().cursorInfo().overView);
    }
}

} // namespace
