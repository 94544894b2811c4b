// The GUI player over a working folder of fixture movies and a device on the recording device:
// loading, the movie order, the frame's update and drawing, input routing, device loss and reset.
#include "GuiFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/FileOpener.h"
#include "services/gui/FontMap.h"
#include "services/gui/GuiCursorManagerBase.h"
#include "services/gui/GuiFocusElement.h"
#include "services/gui/PictureInfo.h"
#include "support/DdsFile.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using movie::MouseEvent;
using movie::Value;
using NGFxGUI::CGFxPlayer;
using NGFxGUI::GuiMovieBase;

// A screen that takes every game key and notes it.
class KeyScreen : public NotingScreen {
public:
    using NotingScreen::NotingScreen;
    // Notes the key before answering, so a test can see the key arrive even when the screen
    // declines it. With takes left at false the key counts as not handled.
    bool onKeyPress(std::int32_t key) override
    {
        notes.push_back("key " + std::to_string(key));
        return takes;
    }
    bool takes = false;
};

// Notes the time steps it is given.
class StepElement : public NGFxGUI::GuiElement {
public:
    using GuiElement::GuiElement;
    // Keeps the steps in call order, so a test can check both how often the element was updated
    // and how long a step reached it after the player's cut.
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

class RecordingCursor : public NGFxGUI::GuiCursorManagerBase {
public:
    // Appends instead of keeping the last index, so a second, unwanted request would show up in
    // the comparison.
    void setCursor(const std::int32_t& index) override { cursors.push_back(index); }
    std::vector<std::int32_t> cursors;
};

// Builds the working folder as pairs of path and content. The broken movie belongs to it on
// purpose: the player's set-up reads it and refuses it, and that leaves one report for the tests
// to check.
TestSupport::FolderFiles movieFiles()
{
    TestSupport::FolderFiles files;
    for (const char* name : {"GuiTest.swf", "GuiGenericDialog.swf", "GuiPanel.swf", "GuiBroken.swf"}) {
        files.emplace_back(std::string("ui/") + name, fixtureBytes(std::string("ui/") + name));
    }
    files.emplace_back("ui/locale/dede/fontmap.fontmap",
                       "[FontMap]\nFont1=Arial,DejaVu Sans\nFont2=,Serif\nFont3=Times,DejaVu Serif\n");
    std::string oversized = "[FontMap]\nFont1=Arial,DejaVu Sans\n;";
    // Fills the text up to one byte over the limit. The filler stands on a line that begins with
    // ';' and so names no font, while the Font1 line above is a good pair. An empty font map
    // therefore shows that the size led to the refusal, not the content.
    oversized.append(NGFxGUI::FontMapLimits::kMaxBytes + 1 - oversized.size(), 'x');
    files.emplace_back("ui/locale/enus/fontmap.fontmap", std::move(oversized));
    return files;
}

class CGFxPlayerTest : public ::testing::Test {
protected:
    // The order matters: the recording device's script is cleared before a device is made on it,
    // the device needs its window and display size, and the player is set up last because it takes
    // the finished device.
    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        d3d::resetScript();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.window = &window;
        device->setup(&settings);
        // Comes before the player's set-up so that the player starts at this size. Tests rely on
        // the values it gives: a scale of 1.0 and a display height of 1080.
        setDisplay(1920, 1080);
        ASSERT_TRUE(setUpPlayer(*player, device.get(), nullptr, Core::FsRoot::instance()->root()));
        // The set-up's own reports are put aside and both logs emptied, so that a test counts just
        // what it caused itself. Without this the refusal of the broken movie would spoil checks
        // for an empty report list.
        setUpReports = reports.lines();
        reports.lines().clear();
        d3d::callLog().clear();
    }

    // Shuts the player down while its device still exists, then the device. The script is reset
    // once more at the end so that nothing a test set there reaches the next one.
    void TearDown() override
    {
        player->shutdown();
        device->shutdown();
        device.reset();
        d3d::resetScript();
    }

    // Changes the size alone and keeps the other values of the windowed mode. A player that is
    // already running takes the new size when the device is lost and reset, so a test has to run
    // both steps after this call.
    void setDisplay(std::uint32_t width, std::uint32_t height)
    {
        Render::DisplayMode mode = device->getWindowedMode();
        mode.width = width;
        mode.height = height;
        device->setWindowedMode(mode);
    }

    // By default movies share layer 4 and order 0, so of two opened this way the later lies on
    // top. The result is null when the file is missing or refused. The player's list holds the
    // movie, so the pointer must not be read after the update that drops a closed one.
    GuiMovieBase* open(const char* path, bool modal = false, std::int32_t layer = 4, std::int32_t order = 0)
    {
        return player->createMovie(path, nullptr, modal, layer, order);
    }

    // The screen of a clip that has no class (a clip with one has its element already).
    template <class T>
    T* addScreen(GuiMovieBase* movie, Core::RefPtr<T> screen)
    {
        // Getting the same pointer back shows that the screen itself was registered under its key
        // and not some element that was there before. The movie must know the element before it
        // becomes its screen.
        EXPECT_EQ(movie->addElement(screen.get(), screen->key()), screen.get());
        movie->setScreen(screen.get());
        return screen.get();
    }

    // Sends the event through the player, so it passes the routing over all movies instead of
    // going straight to one of them.
    void mouse(int type, float x, float y) const
    {
        MouseEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        player->handleMouseEvent(event);
    }

    // Tells whether a mouse event has reached a movie: the variable is -1 after loading and 0 once
    // an event was passed to it, even if the event hit nothing there.
    static double pad(const GuiMovieBase* movie)
    {
        return movie->instance()->getVariable("_level0.__system_CurrentPad").toNumber();
    }

    // Empties the movie's queue while reading it, so a second call returns just what was posted in
    // between. Tests also call it for that effect alone, to drop messages they don't care about.
    static Lines messages(GuiMovieBase* movie)
    {
        Lines ids;
        while (const auto message = movie->queue().pop()) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%X", message->id());
            ids.emplace_back(id);
        }
        return ids;
    }

    // Declared first so that it starts before the other members and is destroyed after them, as
    // the device and the player need a running core.
    TestSupport::StartedCore core{movieFiles()};
    TestSupport::RecordedReports reports;
    Lines setUpReports; // what the set-up reported
    window::RecordingWindow window;
    Core::RefPtr<Render::Device_Dx9> device;
    Core::RefPtr<CGFxPlayer> player = Core::makeRef<CGFxPlayer>();
};

TEST_F(CGFxPlayerTest, APathOpensOneFileWhateverItsSlashAndLetterCase)
{
    // The three spellings differ in the leading slash, the case of the folder and the case of the
    // file name.
    GuiMovieBase* first = open("ui/GuiPanel.swf");
    GuiMovieBase* second = open("/UI/GuiPanel.swf");
    GuiMovieBase* third = open("Ui/guipanel.swf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(&first->instance()->definition(), &third->instance()->definition()) << "one movie definition";
    EXPECT_EQ(&second->instance()->definition(), &third->instance()->definition());
    EXPECT_NE(first->instance(), second->instance()) << "an instance each";
    EXPECT_EQ(player->movies().size(), 3u);

    // The set-up read every movie file and refused the broken one.
    ASSERT_EQ(setUpReports.size(), 1u);
    EXPECT_NE(setUpReports[0].find("The movie \"/ui/guibroken.swf\" is refused: \"x\" of <clip> is not a number"),
              std::string::npos)
        << setUpReports[0];
    // Neither call may add a report. The broken movie was already refused during set-up, and
    // asking for it twice more must not repeat that.
    EXPECT_EQ(open("ui/GuiMissing.swf"), nullptr);
    EXPECT_EQ(open("ui/GuiBroken.swf"), nullptr);
    EXPECT_EQ(open("ui/GuiBroken.swf"), nullptr);
    EXPECT_TRUE(reports.lines().empty()) << "a missing movie is no report, a broken one is refused once";
}

TEST_F(CGFxPlayerTest, ALoadedMovieIsSetUpAsItsPlayerLoadsIt)
{
    GuiMovieBase* movie = open("ui/GuiTest.swf", true, 4, 7);
    ASSERT_NE(movie, nullptr);
    movie::MovieView& view = *movie->instance();
    EXPECT_TRUE(movie->isModal());
    EXPECT_TRUE(movie->takesInput());
    EXPECT_EQ(movie->layer(), 4);
    EXPECT_EQ(movie->order(), 7);
    EXPECT_DOUBLE_EQ(pad(movie), -1.0);
    EXPECT_DOUBLE_EQ(view.getVariable("_level0.g_iDebugLevel").toNumber(), 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(view.time()), CGFxPlayer::kFirstAdvance);
    EXPECT_EQ(view.backgroundAlpha(), 0.0f);
    EXPECT_EQ(view.viewport().bufferWidth, 1920);
    EXPECT_EQ(view.viewport().bufferHeight, 1080) << "the buffer is cut to the display";
    // The viewport keeps its height of 1200 while the buffer has the 1080 lines of the display.
    EXPECT_EQ(view.viewport().height, 1200);
    EXPECT_NE(movie->findElement(NGFxGUI::crc32("_level0.screen.ok")), nullptr) << "the first frame has run";
    EXPECT_EQ(player->activeMovie, movie);
}

TEST_F(CGFxPlayerTest, TheUiScaleFollowsTheDisplayAgainstTheReferenceSize)
{
    struct Case {
        std::int32_t width;
        std::int32_t height;
        double scale;
    };
    // The cases fit a reference of 1366 x 1024, the smaller of the two ratios and a ceiling of 1.
    // For 1366 x 768 the width gives 1 and the height 768 / 1024 = 0.75, so 0.75 wins. For 683 x
    // 2000 the width gives 0.5. For 1920 x 1080 both ratios are above 1, so the scale stays 1.0.
    const Case cases[] = {{1920, 1080, 1.0}, {1280, 1024, 1280.0 / 1366.0}, {1366, 768, 0.75}, {683, 2000, 0.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CGFxPlayer::uiScaleFor(c.width, c.height), c.scale) << c.width << " x " << c.height;
    }
    GuiMovieBase* movie = open("ui/GuiPanel.swf");
    ASSERT_NE(movie, nullptr);
    EXPECT_DOUBLE_EQ(player->uiScale, 1.0);
    EXPECT_EQ(player->displayHeight, 1080);

    setDisplay(1366, 768);
    device->onDeviceLost();
    EXPECT_FALSE(player->display()) << "nothing is drawn while the device is lost";
    EXPECT_EQ(d3d::callLog().count("BeginScene()"), 0u);
    // Takes out a message that may already be waiting, so that the one read after the reset is the
    // one the reset posted.
    player->messageQueue().pop();
    device->onDeviceReset();
    EXPECT_DOUBLE_EQ(player->uiScale, 0.75);
    // The clip's scale is in percent, so 0.75 appears as 75.
    EXPECT_DOUBLE_EQ(movie->instance()->getVariable("_level0._xscale").toNumber(), 75.0) << "every movie is scaled";
    const auto message = player->messageQueue().pop();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->id(), CGFxPlayer::kViewportChangedMessage);
    EXPECT_TRUE(player->display());
}

TEST_F(CGFxPlayerTest, ALongFrameMovesEveryMovieOnByAQuarterSecondOnly)
{
    GuiMovieBase* first = open("ui/GuiPanel.swf");
    GuiMovieBase* second = open("ui/GuiTest.swf");
    // The movie holds the element after this statement, when the temporary reference is gone. The
    // cast relies on addElement returning the very element it was given.
    auto* stepper = static_cast<StepElement*>(
        first->addElement(Core::makeRef<StepElement>("_level0.panel").get(), NGFxGUI::crc32("_level0.panel")));
    ASSERT_NE(stepper, nullptr);
    EXPECT_TRUE(player->update(2.0f));
    EXPECT_EQ(stepper->steps, std::vector<float>{0.25f});
    // Loading has already moved the movie on by its first advance of 0.01 seconds. The long frame
    // of 2 seconds adds 0.25, which makes 0.26. The later step of 0.1 is below the limit and
    // arrives unchanged.
    EXPECT_NEAR(first->instance()->time(), 0.26, 1e-6);
    EXPECT_NEAR(second->instance()->time(), 0.26, 1e-6);
    player->update(0.1f);
    EXPECT_EQ(stepper->steps, (std::vector<float>{0.25f, 0.1f}));
}

TEST_F(CGFxPlayerTest, MoviesAreOrderedByLayerAndOrderTheLaterOfEqualOnesOnTop)
{
    // The movies are opened in another order than the expected one, so the list has to be sorted
    // by layer, then by order, then by age. The early one is opened last yet goes second, because
    // its order of -1 puts it below both windows of layer 4.
    GuiMovieBase* hud = open("ui/GuiPanel.swf", false, 3, -1);
    GuiMovieBase* window1 = open("ui/GuiPanel.swf", false, 4, 0);
    GuiMovieBase* overlay = open("ui/GuiPanel.swf", false, 5, 0);
    GuiMovieBase* window2 = open("ui/GuiPanel.swf", false, 4, 0);
    GuiMovieBase* early = open("ui/GuiPanel.swf", false, 4, -1);
    const std::vector<GuiMovieBase*> expected{hud, early, window1, window2, overlay};
    ASSERT_EQ(player->movies().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(player->movies()[i].get(), expected[i]) << i;
    }
    // Opening a movie makes it active wherever it lands in the list, even below others as here.
    EXPECT_EQ(player->activeMovie, early) << "the last inserted";

    // A hidden movie can't be hit, so the click goes through to window2. The event is still passed
    // to the hidden one on the way down, as its pad value shows below.
    overlay->setVisible(false);
    mouse(MouseEvent::kButtonDown, 600.0f, 400.0f);
    EXPECT_EQ(player->activeMovie, window2) << "the later of the equal ones is hit first";
    EXPECT_DOUBLE_EQ(pad(window2), 0.0);
    EXPECT_DOUBLE_EQ(pad(overlay), 0.0) << "the movie above got the event too";
    EXPECT_DOUBLE_EQ(pad(window1), -1.0) << "the one below did not";
    // The movie that loses the active state gets 0x12301 and the one that gains it 0x12401.
    // Window2 had been active before, until the early movie was opened, yet its queue holds just
    // the click's message: opening a movie posts neither.
    EXPECT_EQ(messages(early), Lines{"0x12301"});
    EXPECT_EQ(messages(window2), Lines{"0x12401"});

    d3d::callLog().clear();
    EXPECT_TRUE(player->display());
    EXPECT_EQ(d3d::callLog().count("DrawPrimitive(5, 0, 2)"), 4u) << "each visible movie's panel, bottom up";
    EXPECT_EQ(d3d::callLog().count("BeginScene()"), 1u);
}

TEST_F(CGFxPlayerTest, AModalMovieOnTopStopsKeysCharactersAndMouseEventsHitOrNot)
{
    GuiMovieBase* below = open("ui/GuiTest.swf");
    auto* belowScreen = addScreen(below, Core::makeRef<KeyScreen>("_level0.screen.list_b"));
    GuiMovieBase* modal = open("ui/GuiPanel.swf", true);
    auto* modalScreen = addScreen(modal, Core::makeRef<KeyScreen>("_level0.panel"));

    // Neither screen takes keys, since takes is false in both. The modal movie must stop the key
    // although its screen declined it.
    player->handleKeyEvent({movie::KeyEvent::kKeyDown, 65}, true);
    EXPECT_EQ(modalScreen->notes.back(), "key 65");
    EXPECT_EQ(belowScreen->notes, Lines{"show"}) << "the key stops at the modal movie, handled or not";

    // Puts the focus into the lower movie's text field, so that the character would appear there
    // if it were let through. The empty text then shows that it was stopped.
    below->instance()->invoke("Selection.setFocus", {Value(u"_level0.screen.name.textfeld")});
    player->handleCharEvent(u'q');
    EXPECT_EQ(below->instance()->getVariable("_level0.screen.name.textfeld.text"), Value(u""));

    // This point lies outside the modal movie's panel, so the routing ends without a hit.
    mouse(MouseEvent::kButtonDown, 10.0f, 10.0f);
    EXPECT_DOUBLE_EQ(pad(modal), 0.0);
    EXPECT_DOUBLE_EQ(pad(below), -1.0) << "the modal movie ends the routing where it hits nothing";
    EXPECT_EQ(player->activeMovie, modal);

    // An active text input below takes the keys past the modal movie.
    below->addElement(Core::makeRef<NGFxGUI::GuiTextInput>("_level0.screen.name", 7).get(),
                      NGFxGUI::crc32("_level0.screen.name"));
    const Value args[] = {Value(17.0)};
    below->Callback("_level0.screen.name.textfeld", args, 1);
    // The callback has made the lower movie the owner of the keyboard. From here its screen hears
    // the next key first, and the modal movie's last note stays at key 65.
    EXPECT_EQ(player->keyboardOwner, below);
    player->handleKeyEvent({movie::KeyEvent::kKeyDown, 66}, true);
    EXPECT_EQ(belowScreen->notes.back(), "key 66");
    EXPECT_EQ(modalScreen->notes.back(), "key 65");
    player->handleKeyEvent({movie::KeyEvent::kKeyDown, 8}, false);
    // Owning the keyboard moves keys past the modal movie but not characters, so the field stays
    // empty even for its owner.
    player->handleCharEvent(u'z');
    EXPECT_EQ(below->instance()->getVariable("_level0.screen.name.textfeld.text"), Value(u"")) << "chars still stop";
}

TEST_F(CGFxPlayerTest, AClickOnAMovieBelowMakesItActiveAndTakesTheFocusFromTheOldOne)
{
    GuiMovieBase* below = open("ui/GuiTest.swf");
    GuiMovieBase* top = open("ui/GuiPanel.swf");
    auto* topScreen = addScreen(top, Core::makeRef<KeyScreen>("_level0.panel"));
    auto* focused = static_cast<NGFxGUI::GuiFocusElement*>(
        top->addElement(Core::makeRef<NGFxGUI::GuiFocusElement>("_level0.panel.a", 0, 4).get(),
                        NGFxGUI::crc32("_level0.panel.a")));
    topScreen->setFocus(focused);
    // Drops what opening the movie and setting the focus may have posted, so that the messages
    // read after the click come from the click.
    messages(top);
    ASSERT_EQ(player->activeMovie, top);

    // The point misses the panel of the upper movie, which isn't modal, so the event goes on to
    // the movie below and hits there.
    mouse(MouseEvent::kButtonDown, 20.0f, 20.0f);
    EXPECT_EQ(player->activeMovie, below);
    EXPECT_FALSE(focused->isFocused());
    EXPECT_EQ(topScreen->focusedElement(), nullptr);
    const Lines topMessages = messages(top);
    // Looks at the last message alone, because giving up the focus may post others before the
    // movie is told that it is no longer active.
    EXPECT_EQ(topMessages.back(), "0x12301");
    EXPECT_EQ(messages(below), Lines{"0x12401"});

    mouse(MouseEvent::kButtonDown, 25.0f, 25.0f);
    EXPECT_TRUE(messages(below).empty()) << "the active movie clicked again";
}

TEST_F(CGFxPlayerTest, TheDisplayOffHidesTheGuiWhileInputIsStillRouted)
{
    GuiMovieBase* movie = open("ui/GuiPanel.swf");
    // Declared before the connection, so it is destroyed after it.
    struct Subscriber {
        void onMouse(const MouseEvent& event) { xs.push_back(event.x); }
        std::vector<float> xs;
    } subscriber;
    const auto connection = player->mouseDelegate().connect(&subscriber, &Subscriber::onMouse);
    player->displayEnabled = false;
    EXPECT_TRUE(player->display());
    // Not even a scene is begun while the display is off, yet the call still reports success. A
    // false result is kept for a device that is lost or missing.
    EXPECT_TRUE(d3d::callLog().lines.empty());
    mouse(MouseEvent::kMove, 600.0f, 400.0f);
    EXPECT_DOUBLE_EQ(pad(movie), 0.0);
    EXPECT_EQ(subscriber.xs, std::vector<float>{600.0f}) << "the mouse delegate hears every mouse event first";
    player->displayEnabled = true;
    EXPECT_TRUE(player->display());
    EXPECT_EQ(d3d::callLog().count("DrawPrimitive(5, 0, 2)"), 1u);
}

TEST_F(CGFxPlayerTest, ClosedMoviesStayUntilTheNextUpdateAndTheMovieBelowBecomesActive)
{
    GuiMovieBase* below = open("ui/GuiPanel.swf");
    GuiMovieBase* top = open("ui/GuiPanel.swf");
    player->removeMovie(top);
    // Removing a movie just marks it closed. The player's list still holds it, which is why the
    // pointer can be read here.
    EXPECT_TRUE(top->isClosed());
    EXPECT_EQ(player->activeMovie, below);
    EXPECT_EQ(player->movies().size(), 2u);
    d3d::callLog().clear();
    player->display();
    EXPECT_EQ(d3d::callLog().count("DrawPrimitive(5, 0, 2)"), 1u) << "a closed movie is not drawn";
    player->update(0.1f);
    ASSERT_EQ(player->movies().size(), 1u);
    EXPECT_EQ(player->movies()[0].get(), below);
    player->removeMovie(top) /* gone: nothing happens */;
    player->removeMovie(below);
    EXPECT_EQ(player->activeMovie, nullptr);
    player->closeAllMovies();
    // A step of zero is enough to drop closed movies, as the clearing doesn't depend on time
    // passing.
    player->update(0.0f);
    EXPECT_TRUE(player->movies().empty());
}

TEST_F(CGFxPlayerTest, AMovieWhoseScreenFailsToBindIsReportedClosedAndNotInserted)
{
    // The movie is made by hand instead of through createMovie, because the failing screen has to
    // be registered before the loading tries to bind it.
    const auto movie = Core::makeRef<GuiMovieBase>(0, 4, nullptr);
    const auto screen = Core::makeRef<NotingScreen>("_level0.panel", false);
    movie->addElement(screen.get(), screen->key());
    EXPECT_FALSE(CGFxPlayer::LoadGuiMovie(movie.get(), player.get(), "ui/GuiPanel.swf", false));
    EXPECT_TRUE(movie->isClosed());
    EXPECT_TRUE(player->movies().empty());
    ASSERT_EQ(reports.lines().size(), 1u);
    // The report is checked in two pieces, so what stands between them is left open.
    EXPECT_NE(reports.lines()[0].find("GFxPlayer("), std::string::npos);
    EXPECT_NE(reports.lines()[0].find("Report from 'NGFxGUI::CGFxPlayer::LoadGuiMovie' : CGFxPlayer::LoadGuiMovie( "
                                      "ui/GuiPanel.swf, CGFxObject ): Failed to Initialize movie!"),
              std::string::npos)
        << reports.lines()[0];
}

TEST_F(CGFxPlayerTest, TheGenericDialogMovieMakesItsDialogElementAsTheMovieWould)
{
    GuiMovieBase* dialog = player->createGenericDialogMovie("MessageDialog", nullptr, true);
    ASSERT_NE(dialog, nullptr);
    // Layer 4 with order 10 puts the dialog above movies opened with this fixture's defaults of
    // layer 4 and order 0.
    EXPECT_EQ(dialog->layer(), 4);
    EXPECT_EQ(dialog->order(), 10);
    EXPECT_TRUE(dialog->isModal());
    // The test adds no element itself. Finding one shows that loading the movie has made it, and
    // the type name shows which general class stands in while the clip's own class has no factory.
    const NGFxGUI::GuiElement* element = dialog->findElement(NGFxGUI::crc32("_level0.generic_dialog"));
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->typeName(), "GuiFocusElement") << "no factory for the class yet";
    EXPECT_TRUE(element->clip().isDisplayObject());
}

TEST_F(CGFxPlayerTest, ScreensAskForTheArrowWhenTheyBecomeActive)
{
    const auto cursor = Core::makeRef<RecordingCursor>();
    // Set before the movie is opened and its screen added, so no request can be missed. The list
    // must then hold exactly one entry.
    player->cursorManager = cursor.get();
    GuiMovieBase* movie = open("ui/GuiTest.swf");
    addScreen(movie, Core::makeRef<NotingScreen>("_level0.screen.list_b"));
    EXPECT_EQ(cursor->cursors, std::vector<std::int32_t>{0});
    // Releases the player's hold on the cursor here, since the local reference ends before
    // TearDown shuts the player down.
    player->cursorManager.reset();
}

TEST_F(CGFxPlayerTest, TheFontMapPairsTheFontsOfItsFileOnceItHasLoaded)
{
    // A second player is needed because the fixture's own one was set up without a font map. It
    // gets no device, as reading the map doesn't need one.
    const auto other = Core::makeRef<CGFxPlayer>();
    // The file is named by the hash of its path, written with a leading slash and in lower case.
    const std::uint32_t fontMap = Core::hashString(0, "/ui/locale/dede/fontmap.fontmap");
    // The load takes some frames, and init returns false until it has ended. The loop therefore
    // runs a frame and asks again with the same arguments.
    EXPECT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return other->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, fontMap);
        },
        "the font map's load"));
    // Font2 has an empty first name and gives no pair, but it doesn't end the list: Font3 is still
    // read.
    EXPECT_EQ(other->fontMap(),
              (std::vector<CGFxPlayer::FontPair>{{u"Arial", u"DejaVu Sans"}, {u"Times", u"DejaVu Serif"}}))
        << "a key with one name gives no pair";
    EXPECT_FALSE(other->display()) << "without a device nothing is drawn";
    other->shutdown();

    const auto missing = Core::makeRef<CGFxPlayer>();
    // A font map that can't be found must not hold up the set-up. It succeeds with an empty map
    // instead of waiting for a file that never comes.
    EXPECT_TRUE(setUpPlayer(*missing, nullptr, nullptr, nullptr, 0, Core::hashString(0, "/ui/none.fontmap")));
    EXPECT_TRUE(missing->fontMap().empty());
    missing->shutdown();
}

TEST_F(CGFxPlayerTest, AFontMapOverTheLimitIsRefusedWithAReportWithoutBeingLoaded)
{
    const auto other = Core::makeRef<CGFxPlayer>();
    const std::uint32_t fontMap = Core::hashString(0, "/ui/locale/enus/fontmap.fontmap");
    // The refusal concerns the font map alone. The player is still set up, just without font
    // pairs.
    EXPECT_TRUE(setUpPlayer(*other, nullptr, nullptr, Core::FsRoot::instance()->root(), 0, fontMap));
    EXPECT_TRUE(other->fontMap().empty());
    EXPECT_EQ(reports.count("The font map is refused"), 1);
    other->shutdown();
}

TEST(FontMapTest, TheTextIsReadUpToItsLimitsAndAKeyWithOneNameGivesNoPair)
{
    using NGFxGUI::FontMapLimits;
    std::string many = "[FontMap]\n";
    // Writes one pair more than allowed. As the limit is 256, the last pair kept is From256 and
    // the 257th is dropped with a problem noted.
    for (std::size_t n = 1; n <= FontMapLimits::kMaxPairs + 1; ++n) {
        many += "Font" + std::to_string(n) + "=From" + std::to_string(n) + ",To\n";
    }
    std::string atLimit = "[FontMap]\nFont1=Arial,Serif\nFont2=Sans,\nFont3=Times,Mono\n;";
    // Pads to exactly the limit, which is still accepted. One more byte refuses the whole text, so
    // the second case gives no pairs at all.
    atLimit.append(FontMapLimits::kMaxBytes - atLimit.size(), 'x');
    std::string overLimit = atLimit + "x";
    struct Case {
        const char* what;
        std::string text;
        std::size_t pairs;
        std::u16string last;
        bool problem;
    };
    // A key with one name and a missing key differ. Font2 with an empty second name is skipped and
    // Font3 still counts, which leaves two pairs. Where Font2 is absent altogether, the reading
    // stops there and Font3 is not seen, and this is not reported as a problem.
    const Case cases[] = {
        {"at the limit", atLimit, 2, u"Times", false},
        {"one byte over", overLimit, 0, u"", true},
        {"more pairs than allowed", many, FontMapLimits::kMaxPairs, u"From256", true},
        {"a gap ends the list", "[FontMap]\nFont1=A,B\nFont3=C,D\n", 1, u"A", false},
    };
    for (const Case& c : cases) {
        const NGFxGUI::FontMapRead read = NGFxGUI::readFontMap(c.text);
        ASSERT_EQ(read.pairs.size(), c.pairs) << c.what;
        // An empty list has no last element, so its name can be compared just where pairs are
        // expected. The size check above ends the test on a mismatch and so guards this access
        // too.
        if (c.pairs > 0) {
            EXPECT_EQ(read.pairs.back().first, c.last) << c.what;
        }
        EXPECT_EQ(!read.problem.empty(), c.problem) << c.what << ": " << read.problem;
    }
}

TEST_F(CGFxPlayerTest, ADdsPictureBecomesATextureOfThePlayersDeviceWhenFirstAskedFor)
{
    TestSupport::DdsLayout layout;
    layout.width = 8;
    layout.height = 4;
    const std::vector<char> file = TestSupport::ddsFile(layout);
    const auto info = NGFxGUI::PictureInfo::fromDds(std::vector<std::uint8_t>(file.begin(), file.end()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetWidth(), 8u);
    EXPECT_EQ(info->GetHeight(), 4u);
    // Without a renderer there is no device to make a texture on. The failed request leaves
    // nothing behind that would hinder the next one.
    EXPECT_EQ(info->GetTexture(nullptr), nullptr);
    movie::BoundTexture* texture = info->GetTexture(player->renderer());
    ASSERT_NE(texture, nullptr);
    IDirect3DBaseTexture9* made = texture->d3dTexture();
    EXPECT_NE(made, nullptr);
    // Asking again must return the same object with the same device texture, not make a second
    // one.
    EXPECT_EQ(info->GetTexture(player->renderer()), texture);
    EXPECT_EQ(texture->d3dTexture(), made) << "made once";

    EXPECT_EQ(NGFxGUI::PictureInfo::fromDds({}), nullptr);
    // Five bytes begin like a DDS file but are too few for its header, so the picture is refused
    // like the empty one.
    EXPECT_EQ(NGFxGUI::PictureInfo::fromDds({'D', 'D', 'S', ' ', 0}), nullptr);
}

} // namespace
} // namespace GuiTest
