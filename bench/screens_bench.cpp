// The market window's trade list: updating the records of 20 goods in place and writing its rows
// into the bundled movie, as a ratio to formatting the same number of trade amounts, measured in
// the same run. The main HUD's frame over 40 towns and 10 pieces of flotsam (its per-frame update
// and the markers' placement that follows a camera move), as a ratio to the placement alone.
#include "BenchReference.h"

#include "client/ClientDataDouble.h"
#include "client/Simulation/Simulation.h"
#include "database/SeaMap/Flotsam.h"
#include "screens/common/ScreenRegistry.h"
#include "screens/hud/GuiHud.h"
#include "shared/Sync/Translation.h"
#include "support/TestWorld.h"

#include "client/Ui/UiProxySet.h"
#include "core/Messaging/MessageCentral.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTrade.h"
#include "screens/trade/TradeAmount.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ReplacedInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kGoods = 20;

// Reads the whole movie in binary mode, so no byte is changed on the way. A file that does not
// open yields an empty string, and the caller learns of it only through what readMovie makes of
// that.
std::string bundledMovie()
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/GuiTrade.swf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Amounts of every size the rows show: plain, thousands and millions.
std::uint32_t amountOf(std::int32_t good, std::int64_t round)
{
    // The round is 64 bits wide, so the sum is too, and the remainder stays below 20,000,000,
    // which also fits the signed record fields. Good 3 in round 2 gives 23757 + 209458 = 233215;
    // good 0 in round 191 gives 20003239, which wraps to 3239.
    return static_cast<std::uint32_t>((good * 7919 + round * 104729) % 20000000);
}

// Builds the screen and its 20 records once, then times only refresh, which changes the same
// records and has the list write them.
void BM_TradeListRefresh(benchmark::State& state)
{
    auto central = Core::makeRef<Core::MessageCentral>();
    // Declared ahead of the player, the owner and the screen, so the replacement is in place while
    // they are made and, as locals go in reverse order, still there when they are destroyed.
    TestSupport::ReplacedInstance<Core::MessageCentral> installed{central.get()};
    const std::string text = bundledMovie();
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    if (!read.movie) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    Client::UiProxySet proxies;
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto owner = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, &proxies, player.get());
    // The view must be attached and the screen added to its owner before init, which looks for its
    // parts in the movie.
    owner->attachView(std::make_unique<movie::MovieView>(read.movie));
    auto screen = Core::makeRef<NGFxGUI::GuiTrade>(
        "_level0.trade", NGFxGUI::GuiTrade::Context{proxies.trade(), proxies.townList(), proxies.screenFlags()});
    owner->addElement(screen.get(), screen->key());
    if (!screen->init()) {
        state.SkipWithError("the market does not bind its movie");
        return;
    }
    NGFxGUI::GuiList& list = *screen->tradeList();
    list.clear();
    // These pointers own nothing. The local reference to an item ends with its pass of the loop,
    // so the records live on through the list, which must not be cleared while refresh is in use.
    std::vector<NGFxGUI::TradeListItem*> records;
    for (std::int32_t good = 0; good < kGoods; ++good) {
        auto item = Core::makeRef<NGFxGUI::TradeListItem>(good, 0, u"0");
        records.push_back(item.get());
        list.addItem(item.get());
    }
    // Shared by refresh and the reference below; it only grows, so each pass works on new amounts.
    std::int64_t round = 0;
    const auto refresh = [&] {
        ++round;
        for (std::int32_t good = 0; good < kGoods; ++good) {
            NGFxGUI::TradeListItem& record = *records[static_cast<std::size_t>(good)];
            Core::WideString price;
            // Prices run from 10 to 99: good 5 in round 87 gives 10 + 92 % 90 = 12. The cast
            // matches %ld, since the round is 64 bits wide.
            price.format(u"%ld", static_cast<long>(10 + (good + round) % 90));
            record.set(record.enabled, record.selected, price.data(), good, 0, record.alignment);
            record.good = good;
            record.stockMarker = static_cast<std::int32_t>((good + round) % 5);
            record.leftAmount = static_cast<std::int32_t>(amountOf(good, round));
            // Taken from the next good, so the two sides of a row differ: row 3 shows on its right
            // what row 4 shows on its left.
            record.rightAmount = static_cast<std::int32_t>(amountOf(good + 1, round));
            record.rightAveragePrice = 12;
        }
        list.fillRows();
    };
    // The first fill of the empty rows happens here, outside the measured time.
    refresh();

    const double reference = BenchReference::referenceSeconds([&] {
        ++round;
        for (std::int32_t good = 0; good < kGoods; ++good) {
            benchmark::DoNotOptimize(NGFxGUI::formatTradeAmount(amountOf(good, round)));
        }
    });

    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        refresh();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["ratio_to_amount_texts"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["goods"] = kGoods;
}
BENCHMARK(BM_TradeListRefresh)->Unit(benchmark::kMicrosecond);

constexpr int kTowns = 40;
constexpr int kFlotsam = 10;

// Hands out its own simulation, translation and proxies, so it has to outlive the HUD and the
// owner that use them.
class HudClient : public ClientTest::ClientDataDouble {
public:
    Client::Simulation simulation;
    Client::UiProxySet proxies;
    Shared::Translation translation;
    Client::Simulation* getSimulation() override { return &simulation; }
    Shared::Translation* getTranslation() override { return &translation; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
};

void BM_HudFrame(benchmark::State& state)
{
    auto central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installed{central.get()};
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/GuiHud.swf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    if (!read.movie) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    TestSupport::TestWorld plan;
    for (int i = 0; i < kTowns; ++i) {
        plan.town({});
    }
    Database::WorldOwner world = plan.trader({.home = 0, .player = true}).build();
    for (int i = 0; i < kFlotsam; ++i) {
        auto piece = Core::makeRef<Database::Flotsam>();
        piece->initialize(2, 0, world.get());
        const auto x = static_cast<std::uint16_t>(10 + 2 * i);
        // The pieces stand in one row, two apart, from x = 10 for the first to x = 28 for the
        // tenth.
        piece->node().setPosition(static_cast<float>(x), 10.0f, {x, 10});
        piece->node().setBytes(1, 0);
    }
    HudClient client;
    for (const auto& piece : world->flotsam()) {
        // The returned id is dropped; the call is made for what it leaves in the translation.
        client.translation.getId(*piece);
    }
    // The world is set before the proxies connect, as the client they are given leads to this
    // simulation.
    client.simulation.setWorld(world.get());
    client.proxies.connect(&client);
    for (const auto& town : world->towns()) {
        client.proxies.townList().addTown(town.get());
    }
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto owner = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player.get());
    owner->attachView(std::make_unique<movie::MovieView>(read.movie));
    auto hud = Core::RefPtr<NGFxGUI::GuiHud>::adopt(static_cast<NGFxGUI::GuiHud*>(
        NGFxGUI::createScreen(NGFxGUI::GuiHud::kTypeName, "_level0.hud", {client.proxies, &client})));
    owner->addElement(hud.get(), hud->key());
    if (!hud->init()) {
        state.SkipWithError("the HUD does not bind its movie");
        return;
    }
    hud->placeMarkers();
    // A HUD that placed fewer pieces would make both the frame and the reference too cheap, so the
    // run stops here.
    if (hud->flotsamGroup().placed().size() != static_cast<std::size_t>(kFlotsam)) {
        state.SkipWithError("the flotsam is not placed");
        return;
    }

    // The timed frame contains this same call, so the ratio is one plus the update's share: an
    // update costing half a placement gives about 1.5.
    const double reference = BenchReference::referenceSeconds([&] { hud->placeMarkers(); });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        hud->updateAnimations();
        hud->placeMarkers();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["ratio_to_placing_markers"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["towns"] = kTowns;
    state.counters["flotsam"] = kFlotsam;
    // Taken down from the user to the used: the clip, the HUD, its owner, the proxies, and last
    // the simulation's pointer to the world, which is still alive at that point.
    hud->releaseClip();
    hud.reset();
    owner.reset();
    client.proxies.reset();
    client.simulation.setWorld(nullptr);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

} // namespace
