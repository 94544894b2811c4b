// The screens' number texts over a small string table, and the number fields over a movie with
// one text field.
#include "client/Ui/ScreenTexts.h"

#include "client/Ui/TextIds.h"

#include "database/World/GameDate.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Loads a string table with the few ids these tests look up and unloads it again, so the expected
// texts follow from the templates below.
class ScreenTextsTest : public ::testing::Test {
protected:
    ScreenTextsTest()
    {
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide,
                                       {{"ID_GUI_NUM_CAPPED", u"%1k"},
                                        {"ID_GUI_NUM_PLAYER_GOLD", u"%{#,###,###}1 gold"},
                                        {"ID_GUI_NUM_CITIZEN", u"%1 citizens"},
                                        {"ID_GUI_1_SLASH_2", u"%1/%2"},
                                        {"ID_GUI_HUD_DATUM", u"%1 %2 %3"},
                                        {"ID_GUI_MONTH_SHORT_00", u"Jan"},
                                        {"ID_GUI_ICON_GOOD_LINE_TMPL", u"<%1 %2>"},
                                        {"ID_FMT_GOODS_AMOUNT", u"%1 bales"},
                                        {"ID_GUI_ICON_GOOD_01", u"beer"},
                                        {"ID_TYPE_UNKNOWN", u"?"},
                                        {"ID_NUMBER", u"%{#,###,###,###}1 pieces"}});
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        // A fatal assertion cannot be used in a constructor, so a failed load lets the test go on;
        // the destructor checks the handle for null for that reason.
        EXPECT_NE(m_handle, nullptr);
    }
    ~ScreenTextsTest() override
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

TEST_F(ScreenTextsTest, NumbersBeyondFourDigitsShowTheirThousands)
{
    struct Case {
        std::int32_t value;
        std::u16string text;
    };
    // Up to four digits the number stands as it is. Beyond that it is divided by 1000 and cut
    // toward zero: 12345 gives 12k, and -10500 gives -10k rather than -11k.
    for (const Case& c : {Case{9999, u"9999"}, Case{-9999, u"-9999"}, Case{10000, u"10k"}, Case{12345, u"12k"},
                          Case{-10500, u"-10k"}, Case{0, u"0"}}) {
        EXPECT_EQ(NGFxGUI::formatCappedNumber(c.value).view(), c.text) << c.value;
    }
    // Each half of the pair is capped by itself, so 5 stays while 12000 becomes 12k. Gold is not
    // capped; its picture only groups the digits.
    EXPECT_EQ(NGFxGUI::formatAmountPair(5, 12000).view(), u"5/12k");
    EXPECT_EQ(NGFxGUI::formatPlayerGold(12345).view(), u"12,345 gold");
    EXPECT_EQ(NGFxGUI::formatCitizenCount(-3).view(), u"-3 citizens");
    // Month 1 takes the text numbered 00, so the ids count months from zero; the day is padded to
    // two digits.
    EXPECT_EQ(NGFxGUI::formatHudDate(Database::GameDate(1300, 1, 3)).view(), u"03 Jan 1300");
}

TEST_F(ScreenTextsTest, GoodLinesAreAppendedWithTheGoodsIconText)
{
    Core::WideString text(u"Cargo:");
    // Built in two steps: 40 fills the amount template to "40 bales", then the icon text of good 1
    // and that amount fill the line template. The result goes behind what the text already holds.
    NGFxGUI::appendGoodLine(text, 1, 40);
    NGFxGUI::appendGoodLine(text, 25, 7);
    EXPECT_EQ(text.view(), u"Cargo:<beer 40 bales><? 7 bales>") << "a good outside 0..19 has the unknown text";
}

TEST_F(ScreenTextsTest, NumberFieldsWriteTheUnsignedFormInBlackAndTheSignedOneInRedWhenNegative)
{
    const char* xml = R"(<movie><clip name="f" width="200" height="20"><text size="10" width="200" height="20"/></clip></movie>)";
    movie::MovieReadResult read = movie::readMovie(xml, std::strlen(xml));
    ASSERT_TRUE(read.movie) << read.error;
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    const auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    auto field = Core::makeRef<NGFxGUI::GuiTextField>("_level0.f");
    movie->addElement(field.get(), field->key());
    // Reads the colour back from the movie, so the check covers what reached the text field there.
    const auto colour = [&] { return movie->instance()->getVariable("_level0.f.textfeld.textColor").toNumber(); };

    struct Case {
        bool isSigned;
        std::int32_t value;
        std::u16string text;
        double colour;
    };
    // The unsigned form takes the same 32 bits: -5 becomes 4294967296 - 5 = 4,294,967,291 and
    // stays black. The signed form shows -5 in red, and the positive 1234 after it must turn the
    // field black again.
    for (const Case& c : {Case{false, -5, u"4,294,967,291 pieces", 0.0}, Case{true, -5, u"-5 pieces", 0xD50023},
                          Case{true, 1234, u"1,234 pieces", 0.0}}) {
        // A colour neither form writes, so an expected black shows that the call set it.
        movie->instance()->setVariable("_level0.f.textfeld.textColor", movie::Value(1.0));
        (c.isSigned ? NGFxGUI::setLocalizedSignedNumberText : NGFxGUI::setLocalizedNumberText)("ID_NUMBER", field.get(),
                                                                                              c.value);
        EXPECT_EQ(field->text(), c.text) << c.value;
        EXPECT_EQ(colour(), c.colour) << c.value;
        EXPECT_EQ(field->alignment(), NGFxGUI::GuiTextField::kAlignCenter);
    }
    // A missing id, a null id and a null field must all be survived; the text is still that of the
    // last case above.
    NGFxGUI::setLocalizedSignedNumberText("ID_MISSING", field.get(), -7);
    NGFxGUI::setLocalizedNumberText(nullptr, field.get(), 7);
    NGFxGUI::setLocalizedNumberText("ID_NUMBER", nullptr, 7);
    EXPECT_EQ(field->text(), u"1,234 pieces") << "an id without a text leaves the field";
}

} // namespace
