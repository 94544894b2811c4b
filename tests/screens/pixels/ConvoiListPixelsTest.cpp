// The fleet list drawn at the stage's size: the rows' condition bars, the captions of the page
// buttons, list switches and column headers on their faces, the checked page and list standing
// out, and the pictures of the ship types, the sort order and the goods.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/GuiConvoiList.h"
#include "screens/fleet/GuiGroupExpeditionWareDisplayGeneric.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using NGFxGUI::GuiConvoiList;
using ScreenPixelTest::ScreenPicture;
using ScreenPixelTest::StageBox;
using ScreenPixelTest::stageBox;

// Pixels are compared for exact equality with these two colours, so the points tested must lie
// well inside a flat area of the bar.
constexpr D3DCOLOR kBarRed = 0xFFC02020u;   // the bar's mask
constexpr D3DCOLOR kBarTrack = 0xFF202020u; // the track under it

// Ends in a dot so that relative paths can be added directly. It must stay above kRow, which is
// built from it when the file's constants are initialized.
const std::string kDialog = "_level0.konvoiliste.dialog.";
const std::string kRow = kDialog + "konvoiliste.list_item_";

class ConvoiListPixels : public ScreenPixelTest::ScreenPixels {
protected:
    // Creates the movie straight in the player, without a window request, and gives null if the
    // movie or its screen is missing. The helpers below read m_movie, so a test has to assert on
    // the result first.
    GuiConvoiList* open()
    {
        m_movie = player().createMovie("ui/GuiConvoiList.swf", nullptr, true, 2, 0);
        if (m_movie == nullptr) {
            return nullptr;
        }
        return NGFxGUI::guiCast<GuiConvoiList>(m_movie->findElement(NGFxGUI::crc32("_level0.konvoiliste")));
    }
    // Convoy rows of the lead ship types, each at the condition.
    void fillConvoys(GuiConvoiList& screen, std::initializer_list<std::uint8_t> types, double condition = 1.0)
    {
        // List 0 is the convoy list. It is emptied first, so that row n shows the n-th type given,
        // and the items are numbered from 1 as they are added.
        NGFxGUI::GuiList* list = screen.list(0);
        list->clear();
        for (const std::uint8_t type : types) {
            auto item =
                Core::makeRef<NGFxGUI::ConvoiListItem>(proxies().townList(), list->itemCount() + 1, u"Convoy");
            item->condition = condition;
            item->iconType = type;
            item->orderKind = 1;
            list->addItem(item.get());
        }
        // Adding an item changes only the list's data; this writes the items into the row clips
        // that are drawn and measured.
        list->fillRows();
    }
    movie::MovieView& view() { return *m_movie->instance(); }
    // Takes a path below the dialog, without the leading dot, and gives the clip's place on the
    // stage.
    StageBox box(const std::string& relative) { return stageBox(view(), kDialog + relative); }

    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(ConvoiListPixels, TheFirstRowsConditionBarIsRedUpToTheConvoysCondition)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    NGFxGUI::GuiList* list = screen->list(0);
    list->clear();
    // Two rows with different conditions: the first shows where the red ends, the second that it
    // can reach the end of the bar.
    for (const double condition : {0.5, 1.0}) {
        auto item =
            Core::makeRef<NGFxGUI::ConvoiListItem>(proxies().townList(), list->itemCount() + 1, u"Convoy");
        item->condition = condition;
        item->iconType = 2;
        item->orderKind = 1;
        list->addItem(item.get());
    }
    list->fillRows();
    // Where the first row's bar lies on the stage, wherever the window was centred.
    const std::string bar = kRow + "0.button_set.button_convoy.button_set.bar_red";
    const StageBox at = stageBox(view(), bar);
    // Half of a bar 93 units long. The points below rest on this width: 44 lies before the edge at
    // 46.5, 50 behind it, and 90 just before the end of the whole bar.
    ASSERT_DOUBLE_EQ(view().getVariable(bar + ".mask._width").toNumber(), 46.5);
    const ScreenPicture picture = draw({m_movie->instance()}, "two-convoys");
    const double x = at.x;
    const double y = at.y;
    EXPECT_EQ(picture.at(x + 2, y + 3), kBarRed) << "the bar's start";
    EXPECT_EQ(picture.at(x + 44, y + 3), kBarRed) << "just inside half the bar";
    EXPECT_EQ(picture.at(x + 50, y + 3), kBarTrack) << "beyond half the bar";
    EXPECT_EQ(picture.at(x + 90, y + 3), kBarTrack) << "the bar's end";
    // The second row's convoy stands at full condition: its bar is red to the end.
    EXPECT_EQ(picture.at(x + 90, y + 3 + 64), kBarRed) << "the second row";
}

TEST_F(ConvoiListPixels, ThePageButtonsListSwitchesAndColumnHeadersShowTheirCaptionsOnTheirFaces)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // The comparisons of the faces at the end take page 0 and list 0 to be the checked ones, so
    // this is made certain before drawing.
    ASSERT_EQ(screen->page(), 0);
    ASSERT_EQ(screen->fleetList(), 0);
    fillConvoys(*screen, {2});
    const ScreenPicture picture = draw({m_movie->instance()}, "fleet-page-captions");
    ASSERT_FALSE(picture.empty());
    for (const char* button :
         {"bg.buttons_oben.button_0", "bg.buttons_oben.button_1", "bg.buttons_oben.button_2",
          "btns_switch.btn_switch_convoy", "btns_switch.btn_switch_ship", "btns_switch.btn_switch_treck",
          "btns_switch.btn_switch_cart", "konvoiliste.button_textsort", "konvoiliste.button_barrelsort",
          "konvoiliste.button_goldsort"}) {
        // Both boxes are read from the movie that was drawn. The caption must lie within the
        // button on all four sides and also leave pixels that differ from the face, since a box in
        // the right place could still be empty.
        const StageBox face = box(button);
        const StageBox caption = box(std::string(button) + ".button_set.mctext");
        EXPECT_GE(caption.x, face.x) << button;
        EXPECT_LE(caption.x + caption.width, face.x + face.width) << button;
        EXPECT_GE(caption.y, face.y) << button;
        EXPECT_LE(caption.y + caption.height, face.y + face.height) << button;
        EXPECT_GT(ScreenPixelTest::inkedOnFace(picture, face, caption), 20) << button << ": its caption";
    }
    // The shown page and list are checked: their faces differ from their neighbours'.
    const auto faceOf = [&](const char* button) {
        // 3.5 units inside the corner lies past the button's border, in the middle of a pixel of
        // the plain face.
        const StageBox at = box(button);
        return picture.at(at.x + 3.5, at.y + 3.5);
    };
    EXPECT_NE(faceOf("bg.buttons_oben.button_0"), faceOf("bg.buttons_oben.button_1")) << "the fleet page";
    // Two unchecked buttons must match exactly. That shows the difference found above comes from
    // the checked state and not from the place on the stage.
    EXPECT_EQ(faceOf("bg.buttons_oben.button_1"), faceOf("bg.buttons_oben.button_2"));
    EXPECT_NE(faceOf("btns_switch.btn_switch_convoy"), faceOf("btns_switch.btn_switch_ship")) << "the convoy list";
    EXPECT_EQ(faceOf("btns_switch.btn_switch_ship"), faceOf("btns_switch.btn_switch_cart"));
}

TEST_F(ConvoiListPixels, TheSelectedRowStandsOutFromTheOthers)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // Three convoys of the same type and condition, so the selection is the only thing that can
    // set the middle row's face apart.
    fillConvoys(*screen, {2, 2, 2});
    // Selected as the screen selects a row the proxy chose, then redrawn.
    screen->list(0)->selectIndex(1, 0, true);
    screen->list(0)->fillRows();
    const ScreenPicture picture = draw({m_movie->instance()}, "second-row-selected");
    ASSERT_FALSE(picture.empty());
    const auto face = [&](int row) {
        const StageBox at = stageBox(view(), kRow + std::to_string(row));
        return picture.at(at.x + 3.5, at.y + 3.5);
    };
    EXPECT_NE(face(1), face(0)) << "the selected row";
    // The rows above and below the selected one look alike, so the selection colours its own row
    // only.
    EXPECT_EQ(face(0), face(2));
}

TEST_F(ConvoiListPixels, EachShipTypeAndTheCartDrawTheirOwnIconInTheRows)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // Rows 0 to 3: a schnigge, a kogge, a hansekogge and carts (icon index 8); row 4 a kogge again.
    fillConvoys(*screen, {0, 2, 4, 8, 2});
    const ScreenPicture picture = draw({m_movie->instance()}, "ship-type-icons");
    ASSERT_FALSE(picture.empty());
    // The boxes cover only the icon, so the other contents of the rows do not count in the
    // comparison.
    const auto icon = [&](int row) {
        return stageBox(view(), kRow + std::to_string(row) + ".button_set.button_convoy.button_set.icon");
    };
    // Compares each pair of the first four rows once, six pairs in all. More than 60 differing
    // pixels means another picture, not just a few stray points.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            EXPECT_GT(ScreenPixelTest::differing(picture, icon(a), icon(b)), 60) << "rows " << a << " and " << b;
        }
    }
    // The same type in two different rows must give identical pixels. This is the counter-check: a
    // row's position alone causes no difference.
    EXPECT_EQ(ScreenPixelTest::differing(picture, icon(1), icon(4)), 0) << "two koggen look alike";
}

TEST_F(ConvoiListPixels, TheSortedColumnShowsItsArrowAndTheOthersNone)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->selectFleetList(1);
    screen->selectFleetList(0); // refills the convoy list and draws the arrows of the proxy's order
    // Column 0 is the one sorted by name; the comparison of the arrows below rests on it.
    ASSERT_EQ(screen->arrowSort(), 0);
    const ScreenPicture picture = draw({m_movie->instance()}, "sorted-by-name");
    ASSERT_FALSE(picture.empty());
    const StageBox byName = box("konvoiliste.button_textsort.button_set.arrow");
    const StageBox byCapacity = box("konvoiliste.button_barrelsort.button_set.arrow");
    const StageBox byLoad = box("konvoiliste.button_goldsort.button_set.arrow");
    // The columns are compared with one another, so the test needs no knowledge of the arrow's
    // colour or shape. Only the name column may differ, and the other two must be identical.
    EXPECT_GT(ScreenPixelTest::differing(picture, byName, byCapacity), 20) << "the name column's arrow";
    EXPECT_EQ(ScreenPixelTest::differing(picture, byCapacity, byLoad), 0) << "no arrow on the other columns";
}

TEST_F(ConvoiListPixels, TheExpeditionPageDrawsEachGoodsOwnIcon)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->selectPage(2);
    // The test supplies no expedition, so it shows the page's contents and hides the clip for the
    // empty case by hand.
    view().setVariable(kDialog + "expedition._visible", movie::Value(true));
    view().setVariable(kDialog + "empty._visible", movie::Value(false));
    // Timber, beer and timber again carried out.
    screen->ware(0, 0)->show(0, Core::WideString(u"10"));
    // Slots count from 0 in the call but from 1 in the clip names: ware(0, 1) is drawn in
    // ware_export_2.
    screen->ware(0, 1)->show(11, Core::WideString(u"20"));
    screen->ware(0, 2)->show(0, Core::WideString(u"30"));
    const ScreenPicture picture = draw({m_movie->instance()}, "expedition-goods");
    ASSERT_FALSE(picture.empty());
    // Takes the clip's number, from 1. The box leaves out the amount, so the different texts 10
    // and 30 do not disturb the comparison of the two timber icons.
    const auto icon = [&](int slot) {
        return box("expedition.ware_export_" + std::to_string(slot) + ".icon.button_set.icon");
    };
    EXPECT_GT(ScreenPixelTest::differing(picture, icon(1), icon(2)), 60) << "timber and beer";
    EXPECT_EQ(ScreenPixelTest::differing(picture, icon(1), icon(3)), 0) << "timber twice";
}

} // namespace
