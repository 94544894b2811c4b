// The trade-route editor drawn at the stage's size with a route of three stops on its map: the
// legs are lines in their colours between the stops' flags, drawn by the movie's route function.
// Its goods cells draw a picture of each good, twenty distinct ones; the stop list shows its
// towns' names; its buttons show captions or pictures on their faces; the order arrows and the
// orders' direction differ.
#include "ClipBoxes.h"
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTradeRoute.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiTradeRoute;
using ScreenPixelTest::clipBox;
using ScreenPixelTest::ClipBox;
using ScreenPixelTest::differing;
using ScreenPixelTest::inkOnGround;
using ScreenPixelTest::inkOnFace;
using ScreenPixelTest::pixelsIn;
using ScreenPixelTest::ScreenPicture;

// The picture must match this exactly where the map shows beside the first leg, so a change to the
// map's ground in the movie has to be made here as well.
constexpr D3DCOLOR kMapColour = 0xFF36506Au;
// It ends in a dot so that relative paths can be appended directly.
constexpr const char* kDialog = "_level0.trade_route.dialog.";

// A test calls open() first and asserts its result, because the other helpers reach the movie
// through the pointer open() stores.
class TradeRoutePixels : public ScreenPixelTest::ScreenPixels {
protected:
    // Returns null both when the movie is not created and when its root element is not the
    // trade-route screen, so one check of the result covers both.
    GuiTradeRoute* open()
    {
        m_movie = player().createMovie("ui/GuiTradeRoute.swf", nullptr, true, 2, 0);
        return m_movie == nullptr
                   ? nullptr
                   : NGFxGUI::guiCast<GuiTradeRoute>(m_movie->findElement(NGFxGUI::crc32("_level0.trade_route")));
    }
    // Dereferences m_movie unchecked, so it may be called only after a successful open().
    movie::MovieView& view() const { return *m_movie->instance(); }
    ClipBox box(const std::string& path) const { return clipBox(view(), kDialog + path); }
    void show(const std::string& path) const { view().setVariable(kDialog + path + "._visible", movie::Value(true)); }
    // Stops the clip on the frame with that label. The goods icons and the direction arrow choose
    // their picture this way.
    void gotoLabel(const std::string& path, const char* label) const
    {
        view().invoke(kDialog + path + ".gotoAndStop", {movie::Value::fromUtf8(label)});
    }

    // Stays null until open() runs. The first-leg test creates its movie in a local variable, so
    // it must not use the helpers above.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

// Draws the route through the movie's own functions and then samples single pixels, so the
// expected positions are worked out from the same stops the legs were drawn with.
TEST_F(TradeRoutePixels, TheFirstLegIsALineOfItsColourBetweenTheFirstTwoFlags)
{
    NGFxGUI::GuiMovieBase* movie = player().createMovie("ui/GuiTradeRoute.swf", nullptr, true, 2, 0);
    ASSERT_NE(movie, nullptr);
    auto* screen = NGFxGUI::guiCast<GuiTradeRoute>(movie->findElement(NGFxGUI::crc32("_level0.trade_route")));
    ASSERT_NE(screen, nullptr);
    movie::MovieView& view = *movie->instance();
    const std::string map = "_level0.trade_route.dialog.map";
    // Three towns of a map 1000 x 400 wide, their flags and the legs between them as the editor
    // draws them: the first leg, the next, the one back to the first stop.
    const GuiTradeRoute::MapExtents extents{0, 0, 1000, 400};
    // The towns' places are converted from the map's extents to positions in the map clip. Flags,
    // legs and the sampled points all use these converted values.
    const GuiTradeRoute::MapPoint stops[] = {GuiTradeRoute::mapPoint(100, 100, extents),
                                             GuiTradeRoute::mapPoint(600, 150, extents),
                                             GuiTradeRoute::mapPoint(400, 380, extents)};
    // Indexed like the stops: colour k belongs to the leg that starts at stop k, so the third one
    // is for the leg back to stop 0.
    const std::uint32_t colours[] = {GuiTradeRoute::kFirstLegColour, GuiTradeRoute::kLegColour,
                                     GuiTradeRoute::kClosingLegColour};
    // Called once ahead of the loop, since the legs must add up: the picture is checked for both
    // the first and the closing one after all three are drawn.
    view.invoke(map + ".clearRoute", {movie::Value::fromUtf8(map)});
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string flag = map + ".flags.flag_" + std::to_string(k);
        view.setVariable(flag + "._x", movie::Value(double(stops[k].x)));
        view.setVariable(flag + "._y", movie::Value(double(stops[k].y)));
        view.setVariable(flag + "._visible", movie::Value(true));
        const GuiTradeRoute::MapPoint& from = stops[k];
        // The remainder closes the route: for k = 2 it gives (2 + 1) % 3 = 0, the first stop.
        const GuiTradeRoute::MapPoint& to = stops[(k + 1) % 3];
        // The arguments are the map's path, the leg's end, the leg's start and the colour. The end
        // comes before the start, and the colour travels as a plain number.
        view.invoke(map + ".drawRoute", {movie::Value::fromUtf8(map), movie::Value(double(to.x)),
                                         movie::Value(double(to.y)), movie::Value(double(from.x)),
                                         movie::Value(double(from.y)), movie::Value(double(colours[k]))});
    }
    double x = 0.0;
    double y = 0.0;
    // A clip's position is relative to its parent, so the map's origin on the stage is the sum
    // over the root, the dialog and the map. Another clip put between them would have to join this
    // list.
    for (const std::string& part : {std::string("_level0.trade_route"), std::string("_level0.trade_route.dialog"), map}) {
        x += view.getVariable(part + "._x").toNumber();
        y += view.getVariable(part + "._y").toNumber();
    }
    const ScreenPicture picture = draw({movie->instance()}, "three-stops");
    // Points on the first leg away from its ends, where no flag lies.
    for (const double t : {0.3, 0.5, 0.7}) {
        // t runs from 0 at the first stop to 1 at the second, so 0.5 is the middle of the leg.
        const double px = x + stops[0].x + t * (double(stops[1].x) - stops[0].x);
        const double py = y + stops[0].y + t * (double(stops[1].y) - stops[0].y);
        // The comparison is exact, so a sampled point must lie fully inside the line, not on a
        // blended edge. The leg's constant gets an opaque alpha to compare with the picture's
        // pixel.
        EXPECT_EQ(picture.at(px, py), 0xFF000000u | GuiTradeRoute::kFirstLegColour) << t;
    }
    // Beside the leg the map shows through.
    EXPECT_EQ(picture.at(x + (stops[0].x + stops[1].x) / 2.0, y + (stops[0].y + stops[1].y) / 2.0 + 30.0), kMapColour);
    // The closing leg in its own colour.
    const double cx = x + (stops[2].x + stops[0].x) / 2.0;
    const double cy = y + (stops[2].y + stops[0].y) / 2.0;
    // Sampled once, halfway between the third stop and the first.
    EXPECT_EQ(picture.at(cx, cy), 0xFF000000u | GuiTradeRoute::kClosingLegColour);
}

// Puts a different good in each of twenty cells of one list, so that a single drawing is enough to
// compare all of their pictures.
TEST_F(TradeRoutePixels, TheGoodsCellsDrawTwentyDistinctPictures)
{
    ASSERT_NE(open(), nullptr);
    // These are frame labels of the icon clip. Index i also picks the cell, so the messages below
    // can name the good by its cell's number.
    const char* goods[] = {"holz", "ziegel", "getreide", "hanf", "wolle", "metalle", "honig", "salz", "mwaren", "met",
                           "tuch", "bier", "fisch", "kleidung", "kaese", "pech", "felle", "fleisch", "wein", "gewuerze"};
    const std::string list = "lists.goods.list_notrade.";
    show("lists");
    // The list tab is set up by hand: the lists are shown and the map is hidden, so that nothing
    // of the map gets into the measured cells.
    view().setVariable(std::string(kDialog) + "map._visible", movie::Value(false));
    show("lists.goods.list_notrade");
    for (int i = 0; i < 20; ++i) {
        const std::string cell = list + "list_item_" + std::to_string(i);
        show(cell);
        gotoLabel(cell + ".button_set.icon", goods[i]);
        // Hidden so that it neither covers the icon nor counts as its ink.
        view().setVariable(kDialog + cell + ".button_set.prod._visible", movie::Value(false));
    }
    const ScreenPicture picture = draw({&view()}, "goods");
    ASSERT_FALSE(picture.empty());
    std::vector<std::vector<D3DCOLOR>> pictures;
    for (int i = 0; i < 20; ++i) {
        const std::vector<D3DCOLOR> pixels = pixelsIn(picture, box(list + "list_item_" + std::to_string(i) + ".button_set.icon"));
        EXPECT_GT(inkOnGround(pixels), 100) << goods[i] << ": its picture";
        // Compares with the earlier pictures only, so the twenty goods make 20 * 19 / 2 = 190
        // pairs, each looked at once.
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            EXPECT_GT(differing(pixels, pictures[k]), 60) << goods[i] << " looks like " << goods[k];
        }
        // Added after the comparisons: otherwise a picture would meet itself, differ in no pixel
        // and fail. The order also keeps pictures[k] in step with goods[k].
        pictures.push_back(pixels);
    }
}

// Nothing is switched after open(), so this is the state in which the editor first appears, with
// its map showing.
TEST_F(TradeRoutePixels, TheRouteTabsButtonsShowTheirCaptionsOrPictures)
{
    ASSERT_NE(open(), nullptr);
    const ScreenPicture picture = draw({&view()}, "route-tab");
    ASSERT_FALSE(picture.empty());
    // The tabs and the delete button show the captions the screen writes.
    for (const char* button : {"bg.button_0", "bg.button_1", "bg.button_exit", "map.button_info", "map.button_delete"}) {
        EXPECT_GT(inkOnFace(picture, box(button)), 30) << button;
    }
    const ClipBox close = box("bg.button_exit");
    const ClipBox info = box("map.button_info");
    // The second box takes info's corner but the size of close, so both pixel lists cover areas of
    // equal size and can be compared place by place.
    EXPECT_GT(differing(pixelsIn(picture, close), pixelsIn(picture, {info.x, info.y, close.width, close.height})), 40)
        << "close and info look alike";
}

TEST_F(TradeRoutePixels, TheTradeTabShowsItsStopsTownsAndItsButtonsShowCaptionsOrPictures)
{
    ASSERT_NE(open(), nullptr);
    show("lists");
    view().setVariable(std::string(kDialog) + "map._visible", movie::Value(false));
    const char* towns[] = {"L\u00fcbeck", "Visby", "K\u00f6nigsberg"};
    for (int i = 0; i < 3; ++i) {
        const std::string row = "lists.towns.list_towns.list_item_" + std::to_string(i);
        show(row);
        // The name is written straight into the row's text field, so the test shows that the movie
        // can draw it, not that the screen fills the list.
        view().setVariable(kDialog + row + ".button_set.mctext.textfeld.text", movie::Value::fromUtf8(towns[i]));
    }
    const ScreenPicture picture = draw({&view()}, "trade-tab");
    ASSERT_FALSE(picture.empty());
    for (int i = 0; i < 3; ++i) {
        const std::string row = "lists.towns.list_towns.list_item_" + std::to_string(i);
        const ClipBox name = box(row + ".button_set.mctext");
        const ClipBox face = box(row);
        // The text's box lies inside the row, so the ground colour is taken from the row's face, 3
        // units in from its corner.
        EXPECT_GT(picture.inked(name.x, name.y, name.x + name.width, name.y + name.height,
                                picture.at(face.x + 3.0, face.y + 3.0)),
                  40)
            << towns[i];
    }
    // The mode button's caption written by the screen, the authored captions, the pictures.
    for (const char* button :
         {"lists.goods.button_copy", "lists.goods.elemente_auto.button_up", "lists.goods.elemente_auto.button_down",
          "lists.settings.button_menge_plus", "lists.settings.button_menge_minus", "lists.settings.button_menge_max",
          "lists.settings.button_preis_norm", "lists.settings.button_mode"}) {
        EXPECT_GT(inkOnFace(picture, box(button)), 30) << button;
    }
    const ClipBox up = box("lists.goods.elemente_auto.button_up");
    const ClipBox down = box("lists.goods.elemente_auto.button_down");
    // The down arrow is read with the up arrow's size, for the same reason as with close and info
    // above.
    EXPECT_GT(differing(pixelsIn(picture, up), pixelsIn(picture, {down.x, down.y, up.width, up.height})), 30)
        << "the order arrows";
}

TEST_F(TradeRoutePixels, TheOrdersDirectionShowsWhichWayTheGoodsGo)
{
    ASSERT_NE(open(), nullptr);
    show("lists");
    view().setVariable(std::string(kDialog) + "map._visible", movie::Value(false));
    gotoLabel("lists.settings.direction.icon", "left");
    const ScreenPicture loading = draw({&view()}, "direction-left");
    gotoLabel("lists.settings.direction.icon", "right");
    const ScreenPicture unloading = draw({&view()}, "direction-right");
    // Measured once and on the clip around the icon, so both pictures are read over the same area
    // whichever frame the icon shows.
    const ClipBox arrow = box("lists.settings.direction");
    const std::vector<D3DCOLOR> left = pixelsIn(loading, arrow);
    // Without this check a blank first frame would pass the next one, as it too differs from a
    // drawn arrow.
    EXPECT_GT(inkOnGround(left), 60) << "the arrow";
    EXPECT_GT(differing(left, pixelsIn(unloading, arrow)), 30) << "the arrow turned";
}

} // namespace
