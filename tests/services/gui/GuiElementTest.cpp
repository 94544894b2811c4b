// Path keys, type ids, the placeholder format, and an element's path, variables, members and
// movie functions.
#include "GuiFixture.h"

#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/FormatIntArg.h"
#include "services/gui/GuiElement.h"

#include <gtest/gtest.h>

namespace GuiTest {
namespace {

using NGFxGUI::crc32;
using NGFxGUI::GuiElement;

TEST(Crc32Test, ThePathKeyIsTheStandardCrcWithEveryBitInverted)
{
    // The standard CRC of no bytes is 0, so its inverse has every bit set. A null pointer counts
    // as an empty string, so both share this key.
    EXPECT_EQ(crc32(""), 0xFFFFFFFFu);
    EXPECT_EQ(crc32(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(crc32("123456789"), ~0xCBF43926u) << "the standard check value";
    EXPECT_EQ(NGFxGUI::crc32n("123456789abc", 9), crc32("123456789"));
    // The count is an upper limit: 99 stops after the four characters, while zero and negative
    // counts read nothing and give the key of the empty string.
    EXPECT_EQ(NGFxGUI::crc32n("1234", 99), crc32("1234")) << "stops at the terminator";
    EXPECT_EQ(NGFxGUI::crc32n("1234", 0), 0xFFFFFFFFu);
    EXPECT_EQ(NGFxGUI::crc32n("1234", -3), 0xFFFFFFFFu);
}

TEST(Crc32Test, TypeIdsAreTheStandardCrcOfTheClassNamesAndCastsAcceptTheBases)
{
    struct Case {
        const char* name;
        std::uint32_t id;
    };
    // The ids are written out as numbers, so a change to the hash or to a class name shows up here
    // and not just as a failed cast somewhere else.
    const Case cases[] = {{"CGFxObject", 0x0242E044u},      {"GuiElement", 0xF9EDF17Eu},
                          {"GuiFocusElement", 0xCC5B1DB1u}, {"GuiGroupElement", 0xA62F3F7Fu},
                          {"GuiScreen", 0xCF462907u},       {"GuiTextInput", 0xBAE3CCEBu}};
    for (const Case& c : cases) {
        EXPECT_EQ(NGFxGUI::typeIdOf(c.name), c.id) << c.name;
    }
    const auto screen = Core::makeRef<NGFxGUI::GuiScreen>("_level0.screen");
    EXPECT_STREQ(screen->typeName(), "GuiScreen");
    for (const Case& c : cases) {
        // A screen answers to its own id and to those of the four bases in the table. The text
        // input is the one entry outside its line and must be refused.
        EXPECT_EQ(screen->isA(c.id), std::string(c.name) != "GuiTextInput") << c.name;
    }
    const auto input = Core::makeRef<NGFxGUI::GuiTextInput>("_level0.name", 7);
    // A cast that fits gives the same object back, one that does not gives null.
    EXPECT_EQ(NGFxGUI::guiCast<NGFxGUI::GuiTextInput>(input.get()), input.get());
    EXPECT_EQ(NGFxGUI::guiCast<NGFxGUI::GuiScreen>(input.get()), nullptr);
    EXPECT_EQ(input->kind(), GuiElement::kKindTextInput);
    EXPECT_EQ(screen->kind(), GuiElement::kKindScreen);
}

TEST(FormatIntArgTest, ThePlaceholderOneTakesTheNumber)
{
    const Core::WideString text(u"%1 ships, %2 carts");
    // The sign is kept, and %2 stays in the text untouched.
    EXPECT_EQ(NGFxGUI::formatIntArg(text, -12).view(), u"-12 ships, %2 carts");
}

TEST(GuiElementPathTest, PathsUpTo245CharactersAreTakenLongerOnesRefused)
{
    GuiElement element("_level0.a");
    EXPECT_EQ(element.key(), crc32("_level0.a"));
    EXPECT_STREQ(element.memberPath("_x"), "_level0.a._x");

    // "_level0." has 8 characters, so 237 more make exactly the longest path taken, 245.
    const std::string longest = "_level0." + std::string(245 - 8, 'p');
    element.setPath(longest.c_str());
    EXPECT_EQ(element.pathLength(), 245);
    EXPECT_EQ(element.key(), crc32(longest.c_str()));
    // The full text would be 245 + 1 for the dot + 11 = 257 characters. It is cut to 255, so a
    // member of a very long path can lose its last letters without any error.
    EXPECT_EQ(std::string(element.memberPath("abcdefghijk")).size(), 255u) << "cut to the path buffer";

    const std::string tooLong = longest + "q";
    element.setPath(tooLong.c_str());
    // A refused path changes neither the path nor the key, so the two still belong together.
    EXPECT_EQ(element.getPath(), longest) << "refused: the element keeps its path";
    EXPECT_EQ(element.key(), crc32(longest.c_str()));

    // Null is not refused like a path that is too long; it clears the path, and the key becomes
    // that of the empty string.
    element.setPath(nullptr);
    EXPECT_EQ(element.key(), 0xFFFFFFFFu);
    EXPECT_STREQ(element.getPath(), "");
    // Without a path there is no member path either, not a lone "._x".
    EXPECT_STREQ(element.memberPath("_x"), "");
}

// Names the suite for the tests that need a movie; the path tests above work on a bare element.
class GuiElementTest : public MovieFixture {};

TEST_F(GuiElementTest, BindingTakesTheClipAndItsVisibilityAndVariablesGoThroughTheMovie)
{
    GuiElement* ok = add(Core::makeRef<GuiElement>("_level0.screen.ok"));
    EXPECT_TRUE(ok->clip().isDisplayObject());
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(ok->isReleased());
    // This clip is hidden in the fixture movie. The element takes that over when it is bound and
    // does not start out visible.
    GuiElement* second = add(Core::makeRef<GuiElement>("_level0.second"));
    EXPECT_FALSE(second->isVisible());

    EXPECT_DOUBLE_EQ(ok->getVariableNumber("_width", -1.0), 100.0);
    // The fallback comes back for a variable the clip does not have; the width above is there, so
    // its fallback is ignored.
    EXPECT_DOUBLE_EQ(ok->getVariableNumber("nothing", -1.0), -1.0);
    EXPECT_EQ(ok->getVariableInteger("_y", 0), 700);
    EXPECT_TRUE(ok->setVariableInteger("count", 3));
    EXPECT_DOUBLE_EQ(view().getVariable("_level0.screen.ok.count").toNumber(), 3.0) << "stored as a number";
    EXPECT_TRUE(ok->setVariableBool("_visible", false));
    EXPECT_FALSE(ok->getVariableBool("_visible"));
    // The count is 3 by now, yet it reads as false: numbers are not converted to a truth value.
    EXPECT_FALSE(ok->getVariableBool("count")) << "not a Boolean";

    GuiElement* name = add(Core::makeRef<GuiElement>("_level0.screen.name"));
    // The text is set on the child named textfeld, which is where the element looks for it, and
    // not on the clip itself.
    view().setVariable("_level0.screen.name.textfeld.text", movie::Value(u"Visby"));
    EXPECT_EQ(name->getTextFieldText(), movie::Value(u"Visby"));

    // It has the path of a clip that exists but was never added to a movie, so the path alone
    // gives no access to the variables.
    GuiElement unbound("_level0.screen.ok");
    EXPECT_FALSE(unbound.setVariableNumber("_x", 1.0)) << "without a movie nothing is set";
    EXPECT_DOUBLE_EQ(unbound.getVariableNumber("_x", 5.0), 5.0);
}

TEST_F(GuiElementTest, MembersOfAMissingClipAreReportedAndGiveTheirDefaults)
{
    GuiElement* ok = add(Core::makeRef<GuiElement>("_level0.screen.ok"));
    ok->setElement("_x", 40.0);
    // A narrow string is taken as UTF-8: the movie holds the same text as the UTF-16 literal it is
    // compared with below.
    ok->setElement("label", "Lübeck");
    ok->setElement("wide", u"Reval");
    EXPECT_DOUBLE_EQ(ok->getElementDouble("_x", 0.0), 40.0);
    EXPECT_EQ(view().getVariable("_level0.screen.ok.label"), movie::Value(u"Lübeck"));
    EXPECT_EQ(ok->getElementInteger("_width"), 100);
    EXPECT_TRUE(ok->getElementBool("_visible"));
    ok->setElementUndefined("label");
    EXPECT_TRUE(view().getVariable("_level0.screen.ok.label").isUndefined());
    // Every access so far was to a bound clip, so the five reports counted below all come from the
    // missing one.
    EXPECT_TRUE(reports.lines().empty());

    GuiElement* missing = add(Core::makeRef<GuiElement>("_level0.screen.missing"));
    // The element is still registered and returned, so a wrong path shows up at the first access
    // to a member and not when it is added.
    EXPECT_TRUE(missing->clip().isUndefined()) << "a path the movie does not have binds nothing";
    EXPECT_DOUBLE_EQ(missing->getElementDouble("_x", 7.0), 7.0);
    EXPECT_FALSE(missing->getElementBool("_visible"));
    EXPECT_EQ(missing->getElementInteger("_y"), 0);
    missing->setElement("_x", 1.0);
    missing->setElementUndefined("_x");
    // In the order of the five calls above, as each report is compared with the name at the same
    // index. A call added or moved there needs the same change here.
    const char* functions[] = {"NGFxGUI::GuiElement::getElementDouble", "NGFxGUI::GuiElement::getElementBool",
                               "NGFxGUI::GuiElement::getElementInteger", "NGFxGUI::GuiElement::setElement",
                               "NGFxGUI::GuiElement::setElementUndefined"};
    // Stops the test on a wrong count, since the loop below indexes five lines.
    ASSERT_EQ(reports.lines().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // The expected text ends after the underscore, which the names _x, _visible and _y share,
        // so one pattern fits all five reports.
        EXPECT_NE(reports.lines()[i].find(std::string("Report from '") + functions[i] +
                                          "' : GuiElement: Trying to access member \"_"),
                  std::string::npos)
            << reports.lines()[i];
        EXPECT_NE(reports.lines()[i].find("of uninitialized object. Check if the object is in the movie clip!"),
                  std::string::npos);
    }
}

TEST_F(GuiElementTest, FramesAndHandlersAreMovieFunctionsOnTheClipsPath)
{
    GuiElement* ok = add(Core::makeRef<GuiElement>("_level0.screen.ok"));
    // Drops the calls made while the element was added, so the log holds just those below.
    view().clearCallLog();
    ok->gotoAndStop("Press");
    ok->gotoAndPlay("Normal");
    ok->gotoAndStopChild("button_set", "Focus");
    // A frame given by number is passed as a number, without the quotes a label gets in the log.
    ok->gotoAndStopFrame(2);
    ok->gotoAndStopChildFrame("button_set", 1);
    ok->restartIcon();
    // The handlers are functions of the movie that take the clip's path as an argument, unlike the
    // frame calls, which are made on the clip. The focus and input handlers go to the textfeld
    // child, the mouse handler to the clip itself with the mask 13.
    ok->addMouseHandler(GuiElement::kStandardMouseMask);
    ok->addFocusHandler();
    ok->addInputHandler();
    EXPECT_EQ(view().callLog(),
              (Lines{"_level0.screen.ok.gotoAndStop(\"Press\")", "_level0.screen.ok.gotoAndPlay(\"Normal\")",
                     "_level0.screen.ok.button_set.gotoAndStop(\"Focus\")", "_level0.screen.ok.gotoAndStop(2)",
                     "_level0.screen.ok.button_set.gotoAndStop(1)", "_level0.screen.ok.icon.gotoAndPlay(1)",
                     "addMovieClipMouseHandler(\"_level0.screen.ok\", 13)",
                     "addMovieClipFocusHandler(\"_level0.screen.ok.textfeld\")",
                     "addMovieClipInputHandler(\"_level0.screen.ok.textfeld\")"}));
    // The log notes a call even when it moves nothing, so a logged gotoAndStop does not show that
    // the clip has that frame.
    EXPECT_EQ(view().labelOf("_level0.screen.ok"), "") << "the button clip has no frames";
    // A null path, view or function name is answered with false and no call. Null arguments are
    // fine as long as their count is 0, as the last line shows.
    EXPECT_FALSE(GuiElement::invokeOnPath(nullptr, &view(), "stop", nullptr, 0));
    EXPECT_FALSE(GuiElement::invokeOnPath("_level0.screen", nullptr, "stop", nullptr, 0));
    EXPECT_FALSE(GuiElement::invokeOnPath("_level0.screen", &view(), nullptr, nullptr, 0));
    EXPECT_TRUE(GuiElement::invokeOnPath("_level0.screen", &view(), "stop", nullptr, 0));
}

} // namespace
} // namespace GuiTest
