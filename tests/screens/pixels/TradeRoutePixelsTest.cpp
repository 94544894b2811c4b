// The trade-route editor drawn at the stage's size with a route of three stops on its map: the
// legs are lines in their colours between the stops' flags, drawn by the movie's route function.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTradeRoute.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NGFxGUI::GuiTradeRoute;
using ScreenPixelTest::ScreenPicture;

constexpr D3DCOLOR kMapColour = 0xFF36506Au;

class TradeRoutePixels : public ScreenPixelTest::ScreenPixels {};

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
    const GuiTradeRoute::MapPoint stops[] = {GuiTradeRoute::mapPoint(100, 100, extents),
                                             GuiTradeRoute::mapPoint(600, 150, extents),
                                             GuiTradeRoute::mapPoint(400, 380, extents)};
    const std::uint32_t colours[] = {GuiTradeRoute::kFirstLegColour, GuiTradeRoute::kLegColour,
                                     GuiTradeRoute::kClosingLegColour};
    view.invoke(map + ".clearRoute", {movie::Value::fromUtf8(map)});
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string flag = map + ".flags.flag_" + std::to_string(k);
        view.setVariable(flag + "._x", movie::Value(double(stops[k].x)));
        view.setVariable(flag + "._y", movie::Value(double(stops[k].y)));
        view.setVariable(flag + "._visible", movie::Value(true));
        const GuiTradeRoute::MapPoint& from = stops[k];
        const GuiTradeRoute::MapPoint& to = stops[(k + 1) % 3];
        view.invoke(map + ".drawRoute", {movie::Value::fromUtf8(map), movie::Value(double(to.x)),
                                         movie::Value(double(to.y)), movie::Value(double(from.x)),
                                         movie::Value(double(from.y)), movie::Value(double(colours[k]))});
    }
    double x = 0.0;
    double y = 0.0;
    for (const std::string& part : {std::string("_level0.trade_route"), std::string("_level0.trade_route.dialog"), map}) {
        x += view.getVariable(part + "._x").toNumber();
        y += view.getVariable(part + "._y").toNumber();
    }
    const ScreenPicture picture = draw({movie->instance()}, "three-stops");
    // Points on the first leg away from its ends, where no flag lies.
    for (const double t : {0.3, 0.5, 0.7}) {
        const double px = x + stops[0].x + t * (double(stops[1].x) - stops[0].x);
        const double py = y + stops[0].y + t * (double(stops[1].y) - stops[0].y);
        EXPECT_EQ(picture.at(px, py), 0xFF000000u | GuiTradeRoute::kFirstLegColour) << t;
    }
    // Beside the leg the map shows through.
    EXPECT_EQ(picture.at(x + (stops[0].x + stops[1].x) / 2.0, y + (stops[0].y + stops[1].y) / 2.0 + 30.0), kMapColour);
    // The closing leg in its own colour.
    const double cx = x + (stops[2].x + stops[0].x) / 2.0;
    const double cy = y + (stops[2].y + stops[0].y) / 2.0;
    EXPECT_EQ(picture.at(cx, cy), 0xFF000000u | GuiTradeRoute::kClosingLegColour);
}

} // namespace
