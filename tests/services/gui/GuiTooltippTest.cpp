// The mouse and info tooltips over the bundled main overlay movie (fixed text metrics: a
// character is half the font size wide, a line 1.2 sizes high), stepped a frame at a time;
// the subtitles over the bundled video overlay playing a descriptor by the movie clock.
#include "GuiFixture.h"

#include "platform/movie/MovieReader.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/GuiTitledText.h"
#include "services/gui/GuiTooltipp.h"
#include "support/TooltipOverlay.h"
#include "services/gui/ScreenHelpers.h"
#include "services/gui/SubtitleHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace GuiTest {
namespace {

using NGFxGUI::GuiTooltipp;
using NGFxGUI::SubtitleHelper;

// Reads a bundled data file whole. A file that cannot be opened gives an empty string instead of
// an error, and the subtitle fixture's file source relies on that to report a missing file.
std::string dataFile(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns a bundled movie file into a view. A file that cannot be read fails the test with the
// reader's own error and yields null. The check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
std::unique_ptr<movie::MovieView> dataView(const std::string& relative)
{
    const std::string bytes = dataFile(relative);
    movie::MovieReadResult result = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(result.movie) << relative << ": " << result.error;
    return result.movie ? std::make_unique<movie::MovieView>(result.movie) : nullptr;
}

// Cuts each UTF-16 unit down to one char, so the comparisons built on it hold for ASCII texts;
// other characters would be mangled.
std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Texts are their ids unless the test gives them; the game's facts are set by the tests.
class FakeHost : public NGFxGUI::TooltipHost {
public:
    bool tooltipsOn() override { return on; }
    // An id missing from the map comes back as its own text, so an expected string such as
    // "ID_SHIP" shows which id was looked up. The bytes are widened one by one, so texts given by
    // a test must be ASCII.
    std::u16string text(const char* id) override
    {
        const auto found = texts.find(id);
        const std::string value = found != texts.end() ? found->second : std::string(id);
        return std::u16string(value.begin(), value.end());
    }
    // One number gets a text of its own, here 67 and below good 3 and town icon 2. A test can then
    // tell that the right number arrived and not just that some text was fetched.
    const char* tooltipFieldTextId(std::int32_t kind) override { return kind == 67 ? "ID_GUI_TTB_CLOSE" : "ID_FIELD"; }
    const char* goodTextId(std::int32_t good) override { return good == 3 ? "ID_GUI_GOOD_03" : "ID_GOOD"; }
    const char* shipTypeTextId(std::int32_t) override { return "ID_SHIP"; }
    const char* infoTextId(std::int32_t) override { return "ID_GUI_INFO_ORGANIZE_SHIPS"; }
    const char* townIconTextId(std::int32_t data) override { return data == 2 ? "ID_TOWN_ICON_2" : "ID_TOWN_ICON"; }
    std::int32_t goodBasePrice(std::int32_t) override { return 42; }
    // With three towns, the numbers 5 and 9 used in the attached kinds' table name no town and
    // lead to an empty text.
    std::int32_t townCount() override { return 3; }
    bool hasSelectedConvoy() override { return selectedConvoy; }
    // The names carry markup characters on purpose: shown unescaped, "<i>Eve</i>" would be taken
    // as formatting. The attached kinds test expects "A&amp;B vs &lt;i&gt;Eve&lt;/i&gt;".
    std::pair<std::u16string, std::u16string> battleNames(std::int32_t) override { return {u"A&B", u"<i>Eve</i>"}; }
    // Data 1 has skills and everything else has none, which gives kind 15 both a case that shows a
    // text and one that shows nothing.
    std::optional<std::array<std::int32_t, 4>> captainSkills(std::int32_t data) override
    {
        return data == 1 ? std::optional<std::array<std::int32_t, 4>>({1, 2, 3, 4}) : std::nullopt;
    }
    std::u16string networkPlayerName(std::int32_t index) override { return index == 0 ? u"<b>Mallory</b>" : u""; }

    bool on = true;
    bool selectedConvoy = false;
    std::map<std::string, std::string> texts;
};

class TooltipTest : public ::testing::Test {
protected:
    // Sets the host first, then builds the overlay and loads the movie, and looks up the two
    // tooltips only after that, because they are bound from the overlay's clips. The movie keeps
    // the overlay alive: the reference made here is gone at the end of the statement.
    TooltipTest()
    {
        GuiTooltipp::setHost(&host);
        movie->attachView(dataView("ui/GuiMainOverlay.swf"));
        overlay = static_cast<TestSupport::TooltipOverlay*>(
            movie->addElement(Core::makeRef<TestSupport::TooltipOverlay>("_level0.overlay").get(),
                              NGFxGUI::crc32("_level0.overlay")));
        EXPECT_TRUE(movie->onLoaded());
        mouse = GuiTooltipp::mouseTooltip();
        info = GuiTooltipp::infoTooltip();
    }

    // Closes the video movie while the overlay still stands, since closing a dialog in it hides
    // the overlay's tooltips. The host is a member of this fixture behind a static pointer, so it
    // is unset before it goes. A derived fixture's members, such as the subtitle helper, are
    // already destroyed when this runs.
    ~TooltipTest() override
    {
        videoMovie->close();
        movie->close();
        GuiTooltipp::setHost(nullptr);
    }

    // Placement starts from the pointer position held by the movie, so a test has to call this
    // before showAtMouse.
    void pointAt(float x, float y) const
    {
        movie::MouseEvent event;
        event.x = x;
        event.y = y;
        movie->instance()->handleMouseEvent(event);
    }

    // One frame of the overlay: its tweens step and their ends are heard.
    void frame() const
    {
        overlay->updateAnimations();
        // Delivers in the same frame what the step has posted; the frame counts in the fade test
        // depend on this.
        movie->queue().dispatchAll();
    }

    double number(const std::string& path) const { return movie->instance()->getVariable(path).toNumber(); }
    // A value that is not a boolean reads as false, so a wrong path looks the same as a hidden
    // clip. Checks for hidden are worth something because the same paths are seen to be true
    // elsewhere.
    bool flag(const std::string& path) const
    {
        const movie::Value value = movie->instance()->getVariable(path);
        return value.isBool() && value.toBool();
    }
    bool mouseVisible() const { return flag("_level0.overlay.tooltipp._visible"); }
    bool infoVisible() const { return flag("_level0.overlay.tooltipp_info._visible"); }
    std::string infoText() const { return narrow(info->text()); }
    std::string mouseText() const { return narrow(mouse->text()); }

    FakeHost host;
    TestSupport::RecordedReports reports;
    // Has to stay above the two movies, whose initialisers take this player.
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 5, nullptr, player.get());
    Core::RefPtr<NGFxGUI::GuiMovieBase> videoMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    // Plain pointers to what the movie owns. They are good until the movie closes and are not
    // reset then.
    TestSupport::TooltipOverlay* overlay = nullptr;
    GuiTooltipp* mouse = nullptr;
    GuiTooltipp* info = nullptr;
};

TEST_F(TooltipTest, TheOverlayBindsBothTooltipsHidden)
{
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(GuiTooltipp::mouseEnabled());
    EXPECT_TRUE(GuiTooltipp::infoEnabled());
    EXPECT_EQ(mouse->owner(), overlay);
    EXPECT_FALSE(mouseVisible());
    EXPECT_FALSE(infoVisible());
    // Binding the overlay's clips must not leave a report behind.
    EXPECT_TRUE(reports.lines().empty());

    // From here the fixture's mouse and info pointers must not be used, so the lines below ask the
    // class again. The fixture's destructor closes the movie a second time, which has to be
    // harmless.
    movie->close();
    EXPECT_EQ(GuiTooltipp::mouseTooltip(), nullptr) << "the tooltips go with the overlay";
    EXPECT_FALSE(GuiTooltipp::infoEnabled());
    // The first argument is null here, as the tooltip is gone. Both calls check that a late
    // request without an overlay is dropped and does not crash.
    GuiTooltipp::showAtMouse(GuiTooltipp::mouseTooltip(), Core::WideString(u"x"), 1);
    GuiTooltipp::showInfo(Core::WideString(u"x"), GuiTooltipp::kColour, true, 0, 2, -1);
}

// "abcd" in size 16: 32 wide, so 42.48 with the margins; 19.2 high. W 1920, H 1200.
TEST_F(TooltipTest, TheMouseTooltipStaysOnTheScreen)
{
    const struct {
        float x, y;
        double placedX, placedY;
        const char* what;
    } cases[] = {
        {100, 100, 100, 125, "25 below the pointer"},
        {1877, 100, 1877, 125, "just fits at the right edge"},
        {1878, 100, 1867.52, 125, "width + x reaches W: W - width - 10"},
        {1900, 100, 1867.52, 125, "beyond the right edge"},
        {100, 1155, 100, 1180, "just fits above the bottom"},
        {100, 1156, 100, 1136.8, "near the bottom: above the pointer"},
        {1900, 1190, 1867.52, 1170.8, "bottom right corner"},
    };
    for (const auto& c : cases) {
        pointAt(c.x, c.y);
        // A delay of -1 shows the tooltip at once, so its placement can be read without stepping a
        // frame.
        GuiTooltipp::showAtMouse(mouse, Core::WideString(u"abcd"), -1);
        EXPECT_NEAR(mouse->measuredWidth(), 42.48, 1e-9);
        EXPECT_NEAR(number("_level0.overlay.tooltipp._x"), c.placedX, 1e-9) << c.what;
        EXPECT_NEAR(number("_level0.overlay.tooltipp._y"), c.placedY, 1e-9) << c.what;
        EXPECT_TRUE(mouseVisible()) << c.what;
        EXPECT_TRUE(mouse->isShown());
    }
    EXPECT_NEAR(number("_level0.overlay.tooltipp.background._width"), 42.48, 1e-9);
    // 19.2 + 1.2 + 5 = 25.4: the background is higher than the line of text it holds, while its
    // width is the measured width itself.
    EXPECT_NEAR(number("_level0.overlay.tooltipp.background._height"), 19.2 + 19.2 / 16 + 5, 1e-9);
    EXPECT_EQ(mouseText(), "abcd");
}

// Counts frames through the whole life of the tooltip. With a delay of 20 it is first seen in
// frame 21, full from frame 25 to 175 and hidden in frame 180; with a delay of 1 those frames are
// 2, 6, 156 and 161.
TEST_F(TooltipTest, TheMouseTooltipWaitsFadesInHoldsAndFadesOut)
{
    const struct {
        std::int32_t delay;
    } cases[] = {{20}, {1}};
    for (const auto& c : cases) {
        GuiTooltipp::showAtMouse(mouse, Core::WideString(u"Lubeck"), c.delay);
        // The clip is visible from the start and waits at alpha 0, so the end of the wait has to
        // be read from the alpha and not from the visibility.
        EXPECT_TRUE(mouseVisible());
        int firstShown = 0, firstFull = 0, lastFull = 0, gone = 0;
        // The limit of 400 ends the loop if the tooltip stays; gone is then still 0 and the check
        // below fails.
        for (int f = 1; f <= 400 && gone == 0; ++f) {
            frame();
            const double alpha = number("_level0.overlay.tooltipp._alpha");
            if (alpha > 0 && firstShown == 0) {
                firstShown = f;
            }
            if (alpha == 100) {
                // Keeps the first frame at full alpha, while the line after it moves on with each
                // further one; together they measure the hold.
                firstFull = firstFull == 0 ? f : firstFull;
                lastFull = f;
            }
            if (!mouseVisible()) {
                gone = f;
            }
        }
        EXPECT_EQ(firstShown, c.delay + 1) << "waits " << c.delay << " frames";
        EXPECT_EQ(firstFull, c.delay + 5) << "fades in over 5";
        EXPECT_EQ(lastFull, c.delay + 155) << "holds 150";
        EXPECT_EQ(gone, c.delay + 160) << "fades out over 5, then hides";
        // A tween left over would go on changing the alpha of the next tooltip shown.
        EXPECT_TRUE(overlay->animations().empty());
    }
}

TEST_F(TooltipTest, ANewTooltipRestartsTheWaitAndHideEndsItAtOnce)
{
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"one"), 20);
    // Thirty frames are past the wait of 20 and the fade of 5, so the second request arrives in
    // the middle of the first one's hold.
    for (int f = 0; f < 30; ++f) {
        frame();
    }
    EXPECT_EQ(number("_level0.overlay.tooltipp._alpha"), 100);
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"two"), 20);
    frame();
    EXPECT_EQ(number("_level0.overlay.tooltipp._alpha"), 0) << "the wait starts again";
    // The new wait has replaced the old hold. With both running, the old one's end would fade out
    // the new text too early.
    EXPECT_EQ(overlay->animations().size(), 1u);

    // With -1 the tooltip goes without a fade, and its clip is also moved off the left of the
    // screen to x -1600.
    GuiTooltipp::hide(mouse, -1);
    EXPECT_FALSE(mouseVisible());
    EXPECT_FALSE(mouse->isShown());
    EXPECT_EQ(number("_level0.overlay.tooltipp._x"), -1600);
}

// Switching tooltips off keeps the mouse tooltip's clip hidden both with a wait and at once, but
// does not touch the info tooltip. The shown mark is kept apart from the visibility: it is set
// even though nothing can be seen, so isShown cannot stand in for a visibility check.
TEST_F(TooltipTest, WithTooltipsOffOnlyInfoTextsShow)
{
    host.on = false;
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"abcd"), 1);
    EXPECT_FALSE(mouseVisible());
    EXPECT_TRUE(mouse->isShown()) << "marked shown all the same";
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"abcd"), -1);
    EXPECT_FALSE(mouseVisible());

    GuiTooltipp::showInfo(Core::WideString(u"Info"), GuiTooltipp::kColour, true, 0, 2, -1);
    EXPECT_TRUE(infoVisible());
    EXPECT_EQ(infoText(), "Info");
}

TEST_F(TooltipTest, TheOptionsSignalHidesAtOnceWhenTooltipsAreOff)
{
    // The signal goes through the player's queue and is heard when that queue is dispatched, so
    // both steps are needed before anything can be checked.
    const auto optionsChanged = [this] {
        player->messageQueue().post(*Core::makeRef<Core::Message>(GuiTooltipp::kOptionsSignal));
        player->messageQueue().dispatchAll();
    };
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"abcd"), -1);
    GuiTooltipp::showInfo(Core::WideString(u"Info"), GuiTooltipp::kColour, true, 0, 2, -1);
    optionsChanged();
    EXPECT_TRUE(mouseVisible()) << "tooltips on: nothing changes";
    EXPECT_TRUE(infoVisible());

    // showInfo itself ignores this setting, yet the signal hides the info tooltip along with the
    // mouse tooltip.
    host.on = false;
    optionsChanged();
    EXPECT_FALSE(mouseVisible());
    EXPECT_FALSE(infoVisible());
    EXPECT_FALSE(mouse->isShown());
}

// The first mode places the field across the screen (0 centred, 1 left, 2 right), the second one
// down the screen (0 middle, 1 top, 2 bottom). With a height of about 34.18 the three cases come
// to (360, 1160.82), (0, 5) and (710, 587.91).
TEST_F(TooltipTest, InfoPlacementsFollowTheirModes)
{
    // "Info" in size 20 on a 1200-wide centred field: 1 line, 24 high, so 24 + 24/11 + 8.
    const double height = 24.0 + 24.0 / 11.0 + 8.0;
    const struct {
        std::int32_t xMode, yMode;
        double x, y;
    } cases[] = {
        {0, 2, 1920 / 2.0 - 1200 / 2.0, 1200 - (height + 5)},
        {1, 1, 0, 5},
        {2, 0, 1920 - 1210, 1200 / 2.0 - height / 2.0 + 5},
    };
    for (const auto& c : cases) {
        GuiTooltipp::showInfo(Core::WideString(u"Info"), GuiTooltipp::kColour, true, c.xMode, c.yMode, -1);
        EXPECT_NEAR(number("_level0.overlay.tooltipp_info._x"), c.x, 1e-9) << c.xMode;
        EXPECT_NEAR(number("_level0.overlay.tooltipp_info._y"), c.y, 1e-9) << c.yMode;
    }
    // The background is wider than the 1920 of the screen, unlike the text field of 1200.
    EXPECT_NEAR(number("_level0.overlay.tooltipp_info.background._width"), 2040, 1e-9);
}

// While the info tooltip is busy it holds back one waiting request, the latest. endSubtitles ends
// the busy state, then shows the request and empties the slot, or hides the tooltip if nothing
// waits.
TEST_F(TooltipTest, AnInfoRequestWhileBusyWaitsForTheEnd)
{
    info->setBusy(true);
    GuiTooltipp::showInfo(Core::WideString(u"first"), GuiTooltipp::kColour, true, 0, 2, -1);
    GuiTooltipp::showInfo(Core::WideString(u"second"), GuiTooltipp::kColour, true, 0, 2, -1);
    EXPECT_FALSE(infoVisible());
    EXPECT_EQ(narrow(info->pendingText().view()), "second") << "a later request replaces the earlier";
    GuiTooltipp::endSubtitles();
    EXPECT_TRUE(infoVisible());
    EXPECT_EQ(infoText(), "second");
    EXPECT_TRUE(info->pendingText().isEmpty());

    // The tooltip still shows "second" here. The hide removes "third" from the slot and leaves the
    // visible text alone, so it is the next endSubtitles that finds nothing waiting and hides it.
    info->setBusy(true);
    GuiTooltipp::showInfo(Core::WideString(u"third"), GuiTooltipp::kColour, true, 0, 2, -1);
    GuiTooltipp::hide(info, -1);
    EXPECT_TRUE(infoVisible()) << "a hide while busy only drops the waiting request";
    GuiTooltipp::endSubtitles();
    EXPECT_FALSE(infoVisible()) << "nothing waits: hidden";
}

// Each case makes an element with a tooltip kind, focuses it and reads the mouse tooltip. Ids
// without a text given here appear as themselves, which is why "ID_GUI_TTB_CLOSE" stands for the
// text of field 67.
TEST_F(TooltipTest, AttachedKindsBuildTheirTexts)
{
    host.texts["ID_GUI_TTD_GOODS_WITH_BASEPRICE"] = "%1 at %2";
    host.texts["ID_GUI_TOWN_INI_TRADE"] = "Trade in %1";
    host.texts["ID_GUI_TOWN_01"] = "Visby";
    host.texts["ID_GUI_TTD_SEAMAP_SEABATTLE"] = "%1 vs %2";
    host.texts["ID_GUI_TTD_CAPTAIN_SKILLS"] = "%1 %2 %3 %4";
    // In kinds 1 and 2 the tooltip id 3 picks the good, while kind 1 with id 20 falls back to the
    // field text of its data. In kind 6 the low part is the town and the higher bits a reason:
    // 0x101 is town 1 with the river text, 0x401 town 1 with the road text, and 0x301, with two
    // bits set, gets no reason after the line break. A null text means that no tooltip appears, an
    // empty one that it appears blank.
    const struct {
        std::int32_t kind, data, tooltipId;
        const char* shown; // none: nothing shown
        std::int32_t delay;
    } cases[] = {
        {0, 67, 0, "ID_GUI_TTB_CLOSE", 1},
        {1, 0, 3, "ID_GUI_GOOD_03", 20},
        {1, 67, 20, "ID_GUI_TTB_CLOSE", 1},
        {2, 0, 3, "ID_GUI_GOOD_03 at 42", 20},
        {3, 67, 0, "ID_GUI_TTB_CLOSE", 20},
        {4, 1, 0, "ID_SHIP", 1},
        {6, 1, 0, "Visby", 1},
        {6, 0x101, 0, "VisbyID_GUI_TRADEROUTE_CANT_GO<br>ID_GUI_TRADEROUTE_RIVER", 1},
        {6, 0x401, 0, "VisbyID_GUI_TRADEROUTE_CANT_GO<br>ID_GUI_TRADEROUTE_ROADCONNECTION_TREK", 1},
        {6, 0x301, 0, "VisbyID_GUI_TRADEROUTE_CANT_GO<br>", 1},
        {6, 9, 0, "", 1},
        {7, 1, 0, "Visby", 1},
        {7, 5, 0, "", 1},
        {8, 1, 0, "Trade in Visby", 1},
        {13, 0, 0, "ID_GUI_TTD_FLOTSAM_UNKNOWN", 1},
        {14, 0, 0, "A&amp;B vs &lt;i&gt;Eve&lt;/i&gt;", 1},
        {15, 1, 0, "1 2 3 4", 1},
        {15, 2, 0, nullptr, 0},
        {16, 0, 0, "&lt;b&gt;Mallory&lt;/b&gt;", 1},
        {16, 7, 0, "", 1},
        {99, 67, 0, "ID_GUI_TTB_CLOSE", 1},
    };
    // Each case takes a new id and with it a new path, because the elements of earlier cases stay
    // in the overlay.
    std::int32_t elementId = 900;
    for (const auto& c : cases) {
        NGFxGUI::GuiFocusElement* element =
            overlay->createTooltipElement(("_level0.window.e" + std::to_string(elementId)).c_str(), overlay, c.data,
                                          c.kind, c.tooltipId, elementId);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->tooltipData(), c.data);
        // Clears what the last case left behind. The placeholder "-" makes sure that a text which
        // was not set again cannot pass as the right one.
        GuiTooltipp::hide(mouse, -1);
        mouse->setText(Core::WideString(u"-"), 0);
        // Focus is a posted message; the tooltip is built when the movie's queue is dispatched,
        // not inside post.
        element->post(NGFxGUI::GuiMessage::kFocus);
        movie->queue().dispatchAll();
        if (c.shown == nullptr) {
            EXPECT_FALSE(mouseVisible()) << "kind " << c.kind << " data " << c.data;
        } else {
            EXPECT_TRUE(mouseVisible()) << "kind " << c.kind;
            // An empty text is kept as one space.
            EXPECT_EQ(mouseText(), *c.shown != '\0' ? c.shown : " ") << "kind " << c.kind << " data " << c.data;
            // Stops here if there is no tween, because back() on an empty list is undefined. The
            // newest tween is the wait, so its length is the delay of this kind.
            ASSERT_FALSE(overlay->animations().empty());
            EXPECT_EQ(overlay->animations().back().frames, c.delay) << "kind " << c.kind;
        }
        element->post(NGFxGUI::GuiMessage::kUnfocus);
        movie->queue().dispatchAll();
        EXPECT_FALSE(mouseVisible()) << "focus lost hides at once, kind " << c.kind;
        ++elementId;
    }
}

// Kind 4 with data 1 gives a ship type in the mouse tooltip, as the table above has it; with data
// 9 the same kind goes to the info tooltip instead and leaves the mouse tooltip hidden. Losing the
// focus has to hide the one that was used.
TEST_F(TooltipTest, TheScreenInfoKindUsesTheInfoTooltip)
{
    NGFxGUI::GuiFocusElement* element = overlay->createTooltipElement("_level0.window.info", overlay, 4, 9, 0, 880);
    ASSERT_NE(element, nullptr);
    element->post(NGFxGUI::GuiMessage::kFocus);
    movie->queue().dispatchAll();
    EXPECT_TRUE(infoVisible());
    EXPECT_FALSE(mouseVisible());
    EXPECT_EQ(infoText(), "ID_GUI_INFO_ORGANIZE_SHIPS");
    element->post(NGFxGUI::GuiMessage::kUnfocus);
    movie->queue().dispatchAll();
    EXPECT_FALSE(infoVisible());
}

// Goods 1, 5 and 19 take the plural text and goods 2 and 3 the singular one. Good 3 also shows
// that the good's own name is filled in for %1.
TEST_F(TooltipTest, TownInfoIconTooltips)
{
    host.texts["ID_GUI_TOWN_INFO_RAR_GOODS"] = "many %1";
    host.texts["ID_GUI_TOWN_INFO_RAR_GOOD"] = "one %1";
    const struct {
        std::int32_t good;
        const char* shown;
    } cases[] = {{1, "many ID_GOOD"}, {5, "many ID_GOOD"}, {19, "many ID_GOOD"}, {3, "one ID_GUI_GOOD_03"},
                 {2, "one ID_GOOD"}};
    for (const auto& c : cases) {
        // The element is not added to the overlay and gets no focus message; the tooltip function
        // is called on it directly and reads the good from it.
        const auto element = Core::makeRef<NGFxGUI::GuiFocusElement>("_level0.window", c.good, 0);
        NGFxGUI::showRareGoodTooltip(element.get());
        EXPECT_EQ(mouseText(), c.shown) << c.good;
        EXPECT_EQ(overlay->animations().back().frames, 1);
    }
    const auto icon = Core::makeRef<NGFxGUI::GuiFocusElement>("_level0.window", 0, 0);
    // The town icon function reads the tooltip data, not the number given to the constructor,
    // which is 0 here.
    icon->setTooltipData(2);
    NGFxGUI::showTownIconTooltip(icon.get());
    EXPECT_EQ(mouseText(), "ID_TOWN_ICON_2");
}

// The dialog lives in another movie than the tooltips. Adding it leaves them on the screen;
// closing its movie takes both away.
TEST_F(TooltipTest, AGenericDialogsEndHidesBothTooltips)
{
    GuiTooltipp::showAtMouse(mouse, Core::WideString(u"abcd"), -1);
    GuiTooltipp::showInfo(Core::WideString(u"Info"), GuiTooltipp::kColour, true, 0, 2, -1);
    videoMovie->attachView(dataView("ui/GuiGenericDialog.swf"));
    videoMovie->addElement(Core::makeRef<NGFxGUI::GuiGenericDialog>("_level0.generic_dialog").get(),
                           NGFxGUI::crc32("_level0.generic_dialog"));
    EXPECT_TRUE(mouseVisible());
    videoMovie->close();
    EXPECT_FALSE(mouseVisible());
    EXPECT_FALSE(infoVisible());
}

// ---- subtitles ------------------------------------------------------------------------------

class SubtitleTest : public TooltipTest {
protected:
    static constexpr std::int32_t kVideoId = 770;

    // Builds the video screen on the second movie and ties the helper to its video, while the
    // subtitles appear in the info tooltip of the first movie.
    SubtitleTest()
    {
        videoMovie->attachView(dataView("ui/GuiVideoOverlay.swf"));
        // Lets the stream open files from the data folder by name. Empty contents count as a
        // missing file.
        videoMovie->instance()->setFileSource([](std::string_view name) -> std::optional<std::string> {
            const std::string bytes = dataFile(std::string(name));
            return bytes.empty() ? std::nullopt : std::optional<std::string>(bytes);
        });
        screen = static_cast<NotingScreen*>(videoMovie->addElement(
            Core::makeRef<NotingScreen>("_level0.window").get(), NGFxGUI::crc32("_level0.window")));
        video = screen->createVideo("_level0.window.player.video", kVideoId);
        EXPECT_NE(video, nullptr);
        helper = Core::makeRef<SubtitleHelper>(video);
    }

    // Plays on by the movie clock in steps, noting the info text at each change of what is
    // seen ("" while the info tooltip is hidden or transparent).
    Lines play(float seconds, float step = 0.25f)
    {
        // The movie's clock has to move before the video is updated, or the video would work with
        // the time of the step before. The overlay's tweens are not stepped here, so a subtitle
        // must have an alpha above 0 without a fade to be seen. The step of 0.25 is exact in a
        // float, so play(1.0f) takes exactly four steps.
        Lines seen;
        for (float t = 0; t < seconds; t += step) {
            videoMovie->instance()->advance(step);
            video->update(step);
            videoMovie->queue().dispatchAll();
            const bool shown = infoVisible() && number("_level0.overlay.tooltipp_info._alpha") > 0;
            const std::string now = shown ? infoText() : "";
            // The state of the first step is noted even if it is empty, so a list starts with what
            // was on the screen when the call began. After that an entry is added for each change.
            if (seen.empty() || seen.back() != now) {
                seen.push_back(now);
            }
        }
        return seen;
    }

    NotingScreen* screen = nullptr;
    NGFxGUI::GuiVideo* video = nullptr;
    Core::RefPtr<SubtitleHelper> helper;
};

// Entries are start, duration and text id. The first one runs from 0.5 to 2.5 and the second from
// 3.0 to 4.5. The first call stops at 1.0 with "The Hanse" still up, so the second call begins
// with it and then sees the gap, "Lubeck" and the empty end.
TEST_F(SubtitleTest, TheVideosTimeDrivesTheSubtitlesIntoTheInfoTooltip)
{
    host.texts["ID_SUB_INTRO_00"] = "The Hanse";
    host.texts["ID_SUB_INTRO_01"] = "Lubeck";
    helper->setSubtitles({{0.5f, 2.0f, "ID_SUB_INTRO_00"}, {3.0f, 1.5f, "ID_SUB_INTRO_01"}});
    helper->start();
    // The tooltip is reserved from the start of the helper, before the video plays and before the
    // first line is due.
    EXPECT_TRUE(info->isBusy());
    video->play("video/intro.vid", false);
    EXPECT_EQ(play(1.0f), (Lines{"", "The Hanse"}));
    EXPECT_NEAR(number("_level0.overlay.tooltipp_info._x"), 1920 / 2.0 - 1200 / 2.0, 1e-9) << "centred";
    EXPECT_GT(number("_level0.overlay.tooltipp_info._y"), 1100) << "at the bottom of the screen";
    EXPECT_EQ(play(5.0f), (Lines{"The Hanse", "", "Lubeck", ""}));
    EXPECT_FALSE(helper->isActive()) << "past the last entry";
    EXPECT_FALSE(info->isBusy());
    EXPECT_FALSE(infoVisible());
}

// "A" runs from 0.5 to 1.5 and "B" from 3.5 to 4.5. The entry at 2.0 has no text and must not show
// a blank tooltip. The one with duration 0 would be noticed if it were shown, because its unknown
// id would appear as its text.
TEST_F(SubtitleTest, EmptyTextsOnlyMoveTheCueAndEmptyEntriesAreSkipped)
{
    host.texts["ID_A"] = "A";
    host.texts["ID_B"] = "B";
    helper->setSubtitles({{0.5f, 1.0f, "ID_A"},
                          {2.0f, 1.0f, ""},
                          {3.5f, 0.0f, "ID_SKIPPED"},
                          {3.5f, 1.0f, "ID_B"}});
    helper->start();
    video->play("video/intro.vid", false);
    const Lines seen = play(5.0f);
    EXPECT_EQ(seen, (Lines{"", "A", "", "B", ""}));
}

// The line lasts until 1.0. The request comes at 0.5 and waits in the busy tooltip; the next
// second of play passes the end of the list, which frees the tooltip and lets "Later" appear.
TEST_F(SubtitleTest, AnInfoRequestDuringSubtitlesShowsAfterTheLast)
{
    helper->setSubtitles({{0.0f, 1.0f, "ID_LINE"}});
    helper->start();
    video->play("video/intro.vid", false);
    play(0.5f);
    GuiTooltipp::showInfo(Core::WideString(u"Later"), GuiTooltipp::kColour, true, 0, 2, 0);
    EXPECT_EQ(infoText(), "ID_LINE") << "the subtitle stays";
    play(1.0f);
    EXPECT_FALSE(helper->isActive());
    EXPECT_TRUE(infoVisible());
    EXPECT_EQ(infoText(), "Later");
}

// Each way of ending must free the info tooltip: while it stays busy, other info texts are held
// back. The lines last ten seconds, so none of these ends comes from the list running out.
TEST_F(SubtitleTest, AStoppedStreamOrANewListEndsTheSubtitles)
{
    helper->setSubtitles({{0.0f, 10.0f, "ID_LINE"}});
    helper->start();
    video->play("video/intro.vid", false);
    play(1.0f);
    EXPECT_TRUE(infoVisible());
    // The stop is posted by hand, which ends the subtitles while the stream's time is still inside
    // the entry.
    video->post(NGFxGUI::GuiVideo::kPlayStopped);
    videoMovie->queue().dispatchAll();
    EXPECT_FALSE(helper->isActive());
    EXPECT_FALSE(info->isBusy());
    EXPECT_FALSE(infoVisible());

    // The helper can be started again after a stop with the list it already has.
    helper->start();
    EXPECT_TRUE(info->isBusy());
    helper->setSubtitles({});
    EXPECT_FALSE(info->isBusy()) << "a new list stops the old";
    helper->start();
    EXPECT_FALSE(helper->isActive()) << "an empty list does not start";
    EXPECT_FALSE(info->isBusy());

    helper->setSubtitles({{0.0f, 10.0f, "ID_LINE"}});
    helper->start();
    // Drops the fixture's reference while the subtitles are active, so the release has to come
    // from the helper's own end.
    helper.reset();
    EXPECT_FALSE(info->isBusy()) << "the helper's end stops it";
}

// ---- the titled text ------------------------------------------------------------------------

TEST(GuiTitledTextTest, BindsItsHeadlineAndFittedText)
{
    TestSupport::RecordedReports reports;
    const auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr);
    movie->attachView(fixtureView("ui/GuiTitledText.swf"));
    const auto titled = Core::makeRef<NGFxGUI::GuiTitledText>("_level0.panel");
    movie->addElement(titled.get(), titled->key());
    ASSERT_NE(titled->headline(), nullptr);
    ASSERT_NE(titled->text(), nullptr);
    EXPECT_EQ(std::string(titled->headline()->getPath()), "_level0.panel.headline");
    EXPECT_EQ(std::string(titled->text()->getPath()), "_level0.panel.text_info");
    EXPECT_EQ(titled->text()->alignment(), NGFxGUI::GuiTextField::kAlignCenter);
    titled->setHeadline(u"<b>News</b>");
    EXPECT_TRUE(titled->headline()->isHtml());
    EXPECT_EQ(narrow(titled->headline()->text()), "<b>News</b>");
    // The field's current height is read here, so the check holds whatever height the fitting gave
    // the text.
    EXPECT_DOUBLE_EQ(titled->textBottom(), 30.0 + titled->text()->getElementDouble("_height", -1.0));
    movie->close();
}

} // namespace
} // namespace GuiTest
