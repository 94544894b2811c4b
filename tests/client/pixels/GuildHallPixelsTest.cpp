// The guild hall's statistics page: the guild proxy reads the world's statistics into the chart,
// the chart is drawn into the bundled guild hall movie's chart clip, and the movie runtime draws
// it on the GL device (Mesa's software rasteriser): the series' line pixels lie inside the
// chart's box and nowhere else, over the grid.
#include "../ClientDataDouble.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyGuild.h"
#include "database/World/World.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/pixels/PixelFixture.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/Interim/Screens.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace PixelTest {
namespace {

// Hands the guild proxy a simulation chosen by the test. The pointer is not owned and stays null
// until the test sets it, so it must be set before anything asks the client for its simulation.
class WorldClient : public ClientTest::ClientDataDouble {
public:
    Client::Simulation* getSimulation() override { return simulation; }
    Client::Simulation* simulation = nullptr;
};

// Reads the whole file into memory and parses it from there. A failed read is reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value; the null result goes
// back to the caller, which must check it before building a view on it.
std::shared_ptr<const movie::MovieDefinition> bundledMovie(const std::string& name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    movie::MovieReadResult read = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(read.movie) << name << ": " << read.error;
    return read.movie;
}

constexpr UINT kFrameWidth = 960;
constexpr UINT kFrameHeight = 600;
// Opaque black, which counts neither as series yellow nor as grid brown, so untouched pixels add
// to no counter.
constexpr D3DCOLOR kCleared = 0xFF000000u;
constexpr const char* kChartPath = "_level0.gilde.dialog.statistik.statistik.statistik";

class GuildHallPixels : public PixelFixture {
protected:
    TestSupport::RecordedReports reports;
};

TEST_F(GuildHallPixels, TheStatisticsPageDrawsTheChartLinesInsideTheChartBox)
{
    // A year of the whole world's statistics, rising and falling.
    auto rules = Core::makeRef<Shared::DataMgr>();
    auto world = Core::makeRef<Database::World>();
    Database::Statistics& statistics = world->statistics();
    statistics.periods.resize(1);
    statistics.monthsElapsed = 12;
    statistics.startStep = 0;
    for (std::uint32_t i = 0; i < 48; ++i) {
        Database::StatisticsSample sample;
        // A saw of four equal teeth: samples 0 to 11 climb from 2000 to 3650 in steps of 150, and
        // sample 12 drops back to 2000.
        sample.value = 2000 + (i % 12) * 150;
        statistics.periods[0].samples.push_back(sample);
    }
    WorldClient client;
    // Declared after the world and the client and before the proxy, so that locals, destroyed in
    // reverse order, leave no object alive longer than one it was given a pointer to.
    Client::Simulation simulation;
    simulation.init(&client, *rules);
    simulation.setWorld(world.get());
    client.simulation = &simulation;
    Client::UiProxyGuild guild;
    guild.connect(&client);
    Client::UiStatistic chart;
    ASSERT_TRUE(guild.townChart(chart));
    ASSERT_FALSE(chart.series.empty());
    // One point more than the 48 samples.
    ASSERT_EQ(chart.series[0].size(), 49u);

    // The hall's screen over the bundled movie; the page draws the chart into its clip.
    const auto definition = bundledMovie("GuiGuildHall.swf");
    ASSERT_TRUE(definition);
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    const auto hallMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    hallMovie->attachView(std::make_unique<movie::MovieView>(definition));
    const auto screen = Core::makeRef<NGFxGUI::GuiGuildHall>("_level0.gilde");
    hallMovie->addElement(screen.get(), screen->key());
    hallMovie->setScreen(screen.get());
    // The view was moved into the movie object, so this reference is good only while hallMovie
    // keeps it.
    movie::MovieView& view = *hallMovie->instance();
    ASSERT_NE(view.findNode(kChartPath), nullptr) << "the movie has the chart clip";
    view.advance(0.01f);
    NGFxGUI::drawStatisticGraph(screen.get(), kChartPath, chart.months, chart.pointsPerMonth, chart.minimum,
                                chart.maximum, chart.series);
    // 49 points are joined by 48 segments, so a drawing with no more than 48 entries cannot hold
    // the full line and its starting point.
    ASSERT_GT(view.findNode(kChartPath)->drawings.at("statistik").size(), 48u);

    // The stage at full size, moved so that the frame shows the panel's left part.
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL, kFrameWidth, kFrameHeight), nullptr);
    const double shiftX = -480.0;
    const double shiftY = -300.0;
    view.setBackgroundAlpha(0.0f);
    view.setVariable("_level0._x", movie::Value(shiftX));
    view.setVariable("_level0._y", movie::Value(shiftY));
    movie::Viewport viewport;
    viewport.bufferWidth = kFrameWidth;
    viewport.bufferHeight = kFrameHeight;
    view.setViewport(viewport);
    {
        // The renderer lives only in this block, so it is gone before the target is read back.
        movie::Renderer renderer;
        ASSERT_TRUE(renderer.bind(device));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), S_OK);
        ASSERT_TRUE(renderer.beginFrame());
        view.display(renderer);
        renderer.endFrame();
    }
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "guild-hall-chart");
    // GetRenderTarget added a reference. It is given back before the next assertion, which could
    // leave the test early.
    back->Release();
    ASSERT_EQ(picture.size(), pitch * kFrameHeight);

    // The chart's box in frame pixels.
    const auto stage = [&view](const std::string& member) { return view.getVariable(member).toNumber(); };
    // A clip's position is relative to its parent, so the offsets along the path are summed and
    // the stage's shift is added: offsets of 500 and 100 with a shift of -480 would put the box's
    // left edge at 120.
    const double boxX = stage("_level0.gilde._x") + stage("_level0.gilde.dialog.statistik.statistik._x") + shiftX;
    const double boxY = stage("_level0.gilde._y") + stage("_level0.gilde.dialog.statistik.statistik._y") + shiftY;
    const double boxW = stage(std::string(kChartPath) + "._width");
    const double boxH = stage(std::string(kChartPath) + "._height");
    // An empty box would make the pixel minimums below meaningless, and a box reaching past the
    // right or bottom edge would have part of its chart cut off.
    ASSERT_GT(boxW, 0.0);
    ASSERT_LE(boxX + boxW, kFrameWidth);
    ASSERT_LE(boxY + boxH, kFrameHeight);
    const auto rgb = [](D3DCOLOR pixel) { return pixel & 0xFFFFFFu; };
    // The first series is yellow, the grid brown.
    const auto lineOfSeries = [&](D3DCOLOR pixel) {
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        // Thresholds rather than one exact value, so slightly blended line pixels still count. The
        // grid's 0x744F35 has red 116 and green 79 and fails both lower limits.
        return r > 200 && g > 200 && b < 80;
    };
    int inside = 0;
    int outside = 0;
    int grid = 0;
    for (std::size_t y = 0; y < kFrameHeight; ++y) {
        for (std::size_t x = 0; x < kFrameWidth; ++x) {
            const D3DCOLOR pixel = pixelAt(picture, pitch, x, y);
            // The box's edges may fall between pixels, so a margin of up to one pixel is allowed:
            // with boxX at 100.5, column 100 is inside and column 99 is not.
            const bool inBox = x + 1 >= boxX && x <= boxX + boxW && y + 1 >= boxY && y <= boxY + boxH;
            if (lineOfSeries(pixel)) {
                (inBox ? inside : outside) += 1;
            }
            // The grid must match exactly once alpha is masked off; blended grid pixels are not
            // counted.
            grid += inBox && rgb(pixel) == 0x744F35u ? 1 : 0;
        }
    }
    // A line crossing the box covers at least one pixel in each column, so a box 400 wide needs
    // more than 400. This is a total, not a check of every column.
    EXPECT_GT(inside, static_cast<int>(boxW)) << "a line across the whole box";
    EXPECT_EQ(outside, 0) << "no line pixels outside the chart's box";
    EXPECT_GT(grid, static_cast<int>(boxW)) << "the grid's edges";
    // The pixel checks above use EXPECT, so the player is shut down even when a count is wrong.
    player->shutdown();
}

} // namespace
} // namespace PixelTest
