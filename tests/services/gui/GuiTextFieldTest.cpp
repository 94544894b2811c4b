// Text fields over a small movie with the fixed text metrics (5 pixels a character at font
// size 10): the stored and shown text, the cut with the ellipsis, auto width and height and
// the alignment's anchor, text inputs' messages and limits, buttons' captions, and the
// parent placement of the utility field.
#include "GuiFixture.h"

#include "core/Messaging/MessageCentral.h"

#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace GuiTest {
namespace {

using movie::Value;
using NGFxGUI::GuiButton;
using NGFxGUI::GuiTextField;
using NGFxGUI::GuiTextFieldUtility;
using NGFxGUI::GuiTextInput;

// Fields, inputs and button captions are driven through their C++ elements or through calls into
// the movie, and the results are read back from both the element and the clip's variables. The
// fixture loads a small table with the ellipsis text, adds a screen to the movie and makes it the
// active one. Messages posted by elements are collected as "id:number" lines, and reading them
// also empties the list. Tests therefore drain it before the step they want to check.
class GuiTextFieldTest : public MovieFixture {
protected:
    GuiTextFieldTest()
    {
        movie->attachView(fixtureView("ui/GuiText.swf"));
        // The ellipsis is looked up by this name in the localisation library, so the table must be
        // loaded before a field cuts its text.
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide, {{"ID_TEXTFIELD_DOTS", u"..."}});
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        // Drops what setting the screen posted, so each test starts from an empty list.
        takeMessages();
    }
    ~GuiTextFieldTest() override
    {
        // This runs before the members are destroyed, so the table's bytes still exist while the
        // library unloads them.
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

    // An element bound to the movie's clip without being registered (the cases of a table
    // share one clip).
    template <class T, class... Args>
    Core::RefPtr<T> bound(Args&&... args)
    {
        // The movie is set before the clip is bound, because the clip's path is resolved within
        // that movie.
        auto element = Core::makeRef<T>(std::forward<Args>(args)...);
        element->setMovie(movie.get());
        element->bindClip();
        return element;
    }

    Value variable(const std::string& path) const { return view().getVariable("_level0.screen." + path); }
    double number(const std::string& path) const { return variable(path).toNumber(); }

    // The input's own messages, without the focus element's focus and unfocus.
    Lines inputMessages() const
    {
        Lines lines;
        for (std::string& line : takeMessages()) {
            // The colon is part of the suffix, so "7:1" is dropped while "7:31" is kept.
            if (!line.ends_with(":1") && !line.ends_with(":4")) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }

    NotingScreen* screen = nullptr;
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Declared after the central it installs, so it is built from a valid pointer and destroyed
    // before that central is released.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(GuiTextFieldTest, APlainFieldKeepsWhatFitsAndEndsACutTextWithTheEllipsis)
{
    const std::u16string longText(150, u'x');
    const struct {
        double width;
        std::u16string text;
        std::u16string kept;
    } cases[] = {
        {50.0, u"", u" "},
        {50.0, u"Lubeck", u"Lubeck"},
        {50.0, u"abcdefghijklmn", u"abcdefg..."}, // ten characters fit
        {25.0, u"abcdefg", u"ab..."},             // five fit: one more than the ellipsis and one
        {20.0, u"abcdef", u"abcd"},               // four fit: the ellipsis and one, left as cut
        {5.0, longText, std::u16string(47, u'x') + u"..."}, // one fits; the cut stops after 100
    };
    for (const auto& c : cases) {
        const auto field = bound<GuiTextField>("_level0.screen.plain");
        EXPECT_EQ(field->kind(), NGFxGUI::GuiElement::kKindTextField);
        EXPECT_EQ(field->text(), u" ") << "binding stores a space";
        // The size is set before the text, because the cut is made against the width known when
        // the text is set.
        field->setSize(c.width, 20.0);
        field->setText(c.text);
        EXPECT_EQ(field->text(), c.kept) << c.width;
        EXPECT_EQ(variable("plain.textfeld.text"), Value(c.kept)) << c.width;
    }
    EXPECT_TRUE(reports.lines().empty());
}

TEST_F(GuiTextFieldTest, ARightAlignedAutoWidthFieldKeepsItsRightEdge)
{
    GuiTextField* field = screen->createTextField("_level0.screen.plain");
    ASSERT_NE(field, nullptr);
    field->setTextFormatted(u"abcd", GuiTextField::kAlignRight, 0x00FF00, true);
    // Four characters at 5 pixels plus a margin of 8 give 28, and starting at 122 the field ends
    // at 150.
    EXPECT_DOUBLE_EQ(field->width(), 28.0);
    EXPECT_DOUBLE_EQ(number("plain._x"), 122.0);
    EXPECT_DOUBLE_EQ(number("plain.textfeld.textColor"), 0x00FF00);
    field->setText(u"abcdefghij");
    // Ten characters need 10 × 5 + 8 = 58, which is 30 more than before, so x goes from 122 to 92
    // and the right edge stays at 150.
    EXPECT_DOUBLE_EQ(number("plain._x"), 92.0) << "moved left by the growth of 30";
    EXPECT_DOUBLE_EQ(number("plain._x") + number("plain.textfeld._width"), 150.0);
    EXPECT_EQ(field->text(), u"abcdefghij") << "auto width never cuts";

    field->setAlignment(GuiTextField::kAlignCenter);
    // A width of 58 starting at 96 has its middle at 125, so the field is now placed around a
    // centre and no longer against its right edge.
    EXPECT_DOUBLE_EQ(number("plain._x"), 96.0);
    // The alignment isn't a member of the text field itself; it is kept in the field's text
    // format, which is where the next lines find it.
    EXPECT_EQ(variable("plain.textfeld").getMember("align"), Value());
    Value format;
    ASSERT_TRUE(variable("plain.textfeld").invoke("getNewTextFormat", {}, &format));
    EXPECT_EQ(format.getMember("align"), Value(u"center"));

    // A free height leaves the clip's height and ends the auto sizing.
    field->setSize(120.0, -1.0);
    EXPECT_FALSE(field->autoWidth());
    EXPECT_FALSE(field->autoHeight());
    EXPECT_DOUBLE_EQ(number("plain._width"), 120.0);
    EXPECT_DOUBLE_EQ(number("plain._height"), 20.0);
    EXPECT_DOUBLE_EQ(number("plain.textfeld._height"), 20.0);
    EXPECT_DOUBLE_EQ(number("plain.textfeld._width"), 120.0);
}

TEST_F(GuiTextFieldTest, AutoWidthOnAMultiLineFieldMeasuresTheUnwrappedTextAndAutoHeightItsLines)
{
    GuiTextField* field = screen->createTextField("_level0.screen.multi");
    ASSERT_NE(field, nullptr);
    const std::u16string text = u"Riga Reval Danzig Stettin Visby Bergen Lubeck Wismar";
    field->setText(text);
    // The 52 characters would take 260 pixels on one line, more than the 200 available, so the
    // text wraps before auto width is switched on.
    EXPECT_LE(number("multi.textfeld.textWidth"), 200.0) << "wrapped at the field's width";
    field->setAutoWidth(true);
    EXPECT_TRUE(field->autoWidth());
    EXPECT_DOUBLE_EQ(field->width(), text.size() * 5.0 + 8.0) << "measured at 1024 pixels: one line";
    // Auto height comes after auto width: at 52 × 5 + 8 = 268 pixels the text needs one line,
    // whereas the wrapped text would have needed more.
    field->enableAutoHeight();
    EXPECT_DOUBLE_EQ(field->height(), 12.0 + 10.0) << "one line of 1.2 font sizes and the font size";
    EXPECT_DOUBLE_EQ(number("multi.textfeld._height"), 22.0);
}

TEST_F(GuiTextFieldTest, HtmlTextCarriesTheFontSizeAndTheAlignment)
{
    GuiTextField* field = screen->createTextField("_level0.screen.plain");
    ASSERT_NE(field, nullptr);
    field->setAutoWidth(true);
    field->setHtmlTextColored(u"", 0x123456);
    // Empty HTML text is stored as a space, as plain text is. The colour given with it must
    // outlast the next setHtmlText, which passes none.
    EXPECT_EQ(field->text(), u" ");
    field->setAlignment(GuiTextField::kAlignRight);
    field->setHtmlText(u"Visby &amp; Riga");
    EXPECT_TRUE(field->isHtml());
    // The alignment is written into the markup when the text is set, so it has to be chosen
    // beforehand. The entity stays encoded in the HTML and is decoded in the plain text checked
    // next.
    EXPECT_EQ(variable("plain.textfeld.htmlText"), Value(u"<font size='10'><p align='right'>Visby &amp; Riga</p>"));
    EXPECT_EQ(variable("plain.textfeld.text"), Value(u"Visby & Riga"));
    EXPECT_DOUBLE_EQ(number("plain.textfeld.textColor"), 0x123456);
}

TEST_F(GuiTextFieldTest, AFieldWithoutItsTextChildReportsItsWrites)
{
    GuiTextField* field = screen->createTextField("_level0.screen.panel");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->child().isUndefined());
    field->setText(u"Riga");
    // The element keeps the text even though the clip has no child to show it; the failed writes
    // appear only as reports.
    EXPECT_EQ(field->text(), u"Riga");
    EXPECT_FALSE(reports.lines().empty());
}

// Adds two inputs with the ids 7 and 8, so a message line shows which of them posted it. The
// messages from creating them are drained, and activate() calls a text child directly with the
// code that makes its input active.
class GuiTextInputTest : public GuiTextFieldTest {
protected:
    GuiTextInputTest()
    {
        input = screen->createTextInput("_level0.screen.name", 7);
        other = screen->createTextInput("_level0.screen.other", 8);
        inputMessages();
    }
    void activate(const char* path) { call(path, {Value(17.0)}); }

    GuiTextInput* input = nullptr;
    GuiTextInput* other = nullptr;
};

TEST_F(GuiTextInputTest, EnterAndEscapeEndTheInputWithoutDeactivatingAndAClickElsewhereDeactivates)
{
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->kind(), NGFxGUI::GuiElement::kKindTextInput);
    EXPECT_EQ(input->elementId(), 7);
    // Enter and Escape post one message each and not the 33 that onDeactivate posts, although the
    // input is inactive after all four cases. A click on the other input ends the first one before
    // the second reports its activation.
    const struct {
        const char* what;
        std::function<void()> end;
        Lines messages;
    } cases[] = {
        {"Enter", [this] { movie->handleCharEvent(13); }, {"7:29"}},
        {"Escape", [this] { movie->handleCharEvent(27); }, {"7:30"}},
        {"click elsewhere", [this] { activate("_level0.screen.other.textfeld"); }, {"7:33", "8:32"}},
        {"focus lost", [this] { call("_level0.screen.name.textfeld", {Value(18.0)}); }, {"7:33"}},
    };
    for (const auto& c : cases) {
        // Clears the active input left by the previous case (after the click elsewhere it is the
        // other one), so each case starts from the same state.
        screen->setActiveTextInput(nullptr);
        view().invoke("Selection.setFocus", {Value(u"_level0.screen.name.textfeld")});
        activate("_level0.screen.name.textfeld");
        ASSERT_TRUE(input->isActive()) << c.what;
        EXPECT_EQ(view().labelOf("_level0.screen.name"), "Focus") << c.what;
        inputMessages();
        c.end();
        EXPECT_EQ(inputMessages(), c.messages) << c.what;
        EXPECT_FALSE(input->isActive()) << c.what;
    }
}

TEST_F(GuiTextInputTest, ActivationPostsOnceAndSelectsOrClearsByTheSelectionMode)
{
    input->setSelectionMode(GuiTextInput::kSelectAll);
    input->focusInput();
    input->onActivate();
    // focusInput followed by onActivate must still give a single activation message.
    EXPECT_EQ(inputMessages(), Lines{"7:32"});
    const auto text = view().findNode("_level0.screen.name.textfeld");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(view().focusedText(), text.get());
    EXPECT_EQ(text->selectionBegin, 0u) << "the whole text selected";
    EXPECT_EQ(text->selectionEnd, 4u);

    input->onDeactivate();
    EXPECT_EQ(inputMessages(), Lines{"7:33"});
    input->onDeactivate();
    EXPECT_TRUE(inputMessages().empty()) << "only an active input reports its end";

    input->setSelectionMode(GuiTextInput::kSelectClear);
    input->onActivate();
    // Clearing the text on activation posts its own message after the activation.
    EXPECT_EQ(inputMessages(), (Lines{"7:32", "7:31"}));
    // Unlike setText, which turns an empty text into a space, clearing an input leaves it truly
    // empty.
    EXPECT_EQ(input->text(), u"") << "a typed-away text stays empty";
    EXPECT_EQ(variable("name.textfeld.text"), Value(u""));

    input->cancelInput(true);
    // Cancelling this way posts the message of Escape and then the deactivation as well, and takes
    // the focus from the field.
    EXPECT_EQ(inputMessages(), (Lines{"7:30", "7:33"}));
    EXPECT_EQ(view().focusedText(), nullptr);
}

TEST_F(GuiTextInputTest, TheWheelIsReportedOnlyOverAnInactiveInput)
{
    EXPECT_TRUE(input->onMouseWheel(1.0));
    EXPECT_EQ(inputMessages(), Lines{"7:10"});
    input->onActivate();
    inputMessages();
    // An active input declines the wheel by returning false and posts nothing.
    EXPECT_FALSE(input->onMouseWheel(1.0));
    EXPECT_TRUE(inputMessages().empty());
}

TEST_F(GuiTextInputTest, TheLimitsGoToTheFieldAndNoneLiftsThem)
{
    const std::string field = "name.textfeld.";
    input->setMaxChars(6);
    input->setRestrict("0-9");
    EXPECT_EQ(variable(field + "maxChars"), Value(6.0));
    EXPECT_EQ(variable(field + "restrict"), Value(u"0-9"));
    input->setMaxChars(0);
    // The cast picks the overload: setRestrict takes both narrow and UTF-16 strings, so a bare
    // nullptr would be ambiguous.
    input->setRestrict(static_cast<const char*>(nullptr));
    EXPECT_TRUE(variable(field + "maxChars").isNull());
    EXPECT_TRUE(variable(field + "restrict").isNull());
    // Zero and negative limits both mean no limit and are written as null, not as a number that
    // would block typing.
    input->setMaxChars(-3);
    input->setRestrict(u"^a-z");
    EXPECT_TRUE(variable(field + "maxChars").isNull());
    EXPECT_EQ(variable(field + "restrict"), Value(u"^a-z"));

    // Losing focusability turns the field into plain, unselectable text; regaining it makes it an
    // input again.
    input->onFocusableChanged(false);
    EXPECT_EQ(variable(field + "type"), Value(u"dynamic"));
    EXPECT_EQ(variable(field + "selectable"), Value(false));
    input->onFocusableChanged(true);
    EXPECT_EQ(variable(field + "type"), Value(u"input"));
}

TEST_F(GuiTextFieldTest, AButtonsCaptionIsAnInputWithItsOwnIdOnlyForAnInputField)
{
    const struct {
        const char* path;
        const char* type;
        std::int32_t kind;
    } cases[] = {
        {"_level0.screen.label", "dynamic", NGFxGUI::GuiElement::kKindTextField},
        {"_level0.screen.edit", "input", NGFxGUI::GuiElement::kKindTextInput},
    };
    for (const auto& c : cases) {
        GuiButton* button = screen->createButton(c.path, 5, 0, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTextFieldType(), c.type);
        EXPECT_EQ(button->textChild(), nullptr) << "made on first use";
        ASSERT_TRUE(button->ensureTextChild());
        GuiTextField* caption = button->textChild();
        // The second call must find the caption made by the first and not replace it, since the
        // pointer is already registered with the movie.
        ASSERT_TRUE(button->ensureTextChild());
        EXPECT_EQ(button->textChild(), caption);
        EXPECT_EQ(caption->kind(), c.kind) << c.path;
        EXPECT_EQ(std::string(caption->getPath()), std::string(c.path) + ".button_set.mctext");
        EXPECT_EQ(movie->findElement(caption->key()), caption);
        // The cast gives null for the plain label, so the id checks run only for the input. Its id
        // must be nonzero and differ from the button's 5, or their messages could not be told
        // apart.
        if (auto* captionInput = NGFxGUI::guiCast<GuiTextInput>(caption)) {
            EXPECT_NE(captionInput->elementId(), 0);
            EXPECT_NE(captionInput->elementId(), 5);
        }
        button->setTextFormatted(u"Sail", GuiTextField::kAlignLeft, 0xFF0000, false);
        EXPECT_EQ(caption->text(), u"Sail");
        EXPECT_DOUBLE_EQ(view().getVariable(caption->memberPath("textfeld.textColor")).toNumber(), 0xFF0000);
        button->setTextColored(u"Anchor", GuiTextField::kAlignCenter, 0x0000FF);
        // setTextColored goes through the HTML text with its alignment tag, while setTextFormatted
        // above sets plain text.
        EXPECT_EQ(view().getVariable(caption->memberPath("textfeld.htmlText")),
                  Value(u"<font size='10'><p align='center'>Anchor</p>"));
        EXPECT_DOUBLE_EQ(view().getVariable(caption->memberPath("textfeld.textColor")).toNumber(), 0x0000FF);
    }
}

TEST_F(GuiTextFieldTest, TheUtilityFieldKeepsItsParentAnchored)
{
    // The panel starts at 400 and 200 wide; it is 260 wide when the text is set.
    const struct {
        std::int32_t anchor;
        std::uint32_t placement;
        double x;
    } cases[] = {
        {1, 0, 400.0}, {2, 0, 460.0}, {1, 1, 340.0}, {0, 1, 400.0}, {1, 2, 370.0}, {2, 2, 430.0}, {1, 5, 400.0},
    };
    ASSERT_NE(screen->createTextFieldUtility("_level0.screen.panel.caption", 1, 0), nullptr);
    // The panel grows by 260 − 200 = 60. Placement 0 leaves x at 400 for anchor 1 and adds 60 for
    // anchor 2; placement 1 with anchor 1 subtracts 60. Placement 2 moves by half, giving 370 for
    // anchor 1 and 430 for anchor 2. Anchor 0 with placement 1, and the placement 5 row, leave the
    // panel where it was.
    for (const auto& c : cases) {
        ASSERT_TRUE(view().setVariable("_level0.screen.panel._width", Value(200.0)));
        ASSERT_TRUE(view().setVariable("_level0.screen.panel._x", Value(400.0)));
        const auto field = bound<GuiTextFieldUtility>("_level0.screen.panel.caption", c.anchor, c.placement);
        // Must run while the panel is still 200 wide: it records the starting width and position
        // from which the later growth is worked out.
        field->readParent();
        ASSERT_TRUE(view().setVariable("_level0.screen.panel._width", Value(260.0)));
        field->setText(u"Stockholm", 0xFFFFFF);
        EXPECT_EQ(field->alignment(), c.anchor == 1 ? GuiTextField::kAlignLeft : GuiTextField::kAlignRight);
        EXPECT_TRUE(field->autoWidth());
        EXPECT_DOUBLE_EQ(number("panel._x"), c.x) << c.anchor << " " << c.placement;
    }
}

} // namespace
} // namespace GuiTest
