// The trade-route proxy over a client whose send queue, state manager, dialog list and GUI
// signals are real, with the core started over a folder of the test's own and its user folder
// mounted: requests are read back from the send queue, route files from the disk.
#include "client/PostedMessages.h"
#include "client/Ui/UiProxyAutoTrade.h"

#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/RouteTownList.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/integration/Platform_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ClientServices.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include "client/QueuedRequests.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Client::UiProxyAutoTrade;
using Calls = std::vector<std::string>;

// The three values tie the numbers of the editor tests together. A price factor is a unit price
// over kBasePrice, so 40 stands for 1.0 and 80 for the highest factor 2.0. The convoy's and the
// cart train's hold both get kCapacity, so 101 is the first amount or load beyond it.
constexpr std::uint32_t kGood = 4;
constexpr std::int32_t kBasePrice = 40;
constexpr std::uint32_t kCapacity = 100;

// Hands the proxies this object's own queue, state manager, proxy set and simulation in place of
// what the double would return. Whatever a test does through the proxy therefore ends up in these
// members, where it can be read back.
class RouteClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::SendActionQueue* getSendQueue() override { return &requests; }
    Client::Simulation* getSimulation() override { return &simulation; }

    // Members are destroyed from the last to the first, so the simulation and the proxies are gone
    // before the state manager and the request queue they reach through the getters above.
    Client::SendActionQueue requests;
    Client::StateMgr state;
    Client::UiProxySet proxies;
    Client::Simulation simulation;
};

// Widens nothing and stops at no zero byte: the string takes the whole vector, so records full of
// zeros compare in full.
std::string bytesOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Appends each UTF-16 unit low byte first, whatever the byte order of the machine: U+00E9 becomes
// E9 00. No 0 unit is added; callers append the two zero bytes themselves.
void putUnits(std::string& bytes, std::u16string_view text)
{
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

// A route file: the record of a route with the stops' towns, then, when asked, the magic and
// the display name with its 0 unit.
std::string routeFile(const std::vector<Database::Town*>& stops, const char16_t* displayName = nullptr)
{
    // The record's own name differs from every display name used in the tests, so a list that
    // showed the wrong one of the two would be noticed.
    auto route = Core::makeRef<Database::AutoTradeRoute>();
    route->setName(u"own name");
    for (Database::Town* town : stops) {
        route->addStop(town);
    }
    // Both arrays stay empty, yet the stops' towns still reach the file, by index. They are named
    // locals so that they outlive the RouteTownList built over them for the write.
    const Database::RecordArray<Database::Town> towns;
    const Database::RecordArray<Database::Office> offices;
    std::vector<std::uint8_t> record;
    kit::ArrayStreamWriter stream(record);
    route->writeFile(stream, Database::RouteTownList(towns, offices));
    std::string bytes = bytesOf(record);
    // A null display name and an empty one give different files: null ends the file after the
    // record, while u"" still adds the magic and a lone 0 unit.
    if (displayName != nullptr) {
        bytes += std::string("\xFE\xAF\xDE\xBA", 4);
        putUnits(bytes, displayName);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// A header alone: version, stop count, name length, time value.
std::string header(std::uint32_t version, std::uint32_t stops = 0, std::uint32_t nameLength = 1, std::uint32_t time = 0)
{
    // Builds the 16 bytes in front of a record's name, four values of 32 bits, low byte first;
    // header(4, 0, 1, 77) has 4 at offset 0 and 77 at offset 12. The name length counts the 0
    // unit, as the saved file of a route named "R" shows with a length of 2, so the default 1
    // means an empty name.
    std::string bytes;
    for (const std::uint32_t value : {version, stops, nameLength, time}) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        }
    }
    return bytes;
}

// One player with a town, a convoy and a cart train, wired to a client whose proxies run over a
// mounted user folder. A test selects a carrier, calls the proxy and then looks at what came out:
// queued requests, GUI signals, open dialogs, posted messages or files in the route folder. Convoy
// and cart train belong to the local player from the start, since the proxy ignores carriers of
// other traders.
class RouteSession {
    // Started first and stopped last: the client holds files of the tree.
    TestSupport::StartedCore m_core;

public:
    explicit RouteSession(TestSupport::FolderFiles files = {}) : m_core(withUserFolder(std::move(files)))
    {
        // Expectations rather than assertions, because a fatal GoogleTest assertion returns from
        // its function and cannot be used in a constructor.
        EXPECT_TRUE(m_core.started());
        // The folder is mounted before the client gets its platform and before the proxies
        // connect, so the saved-route list finds its files from the first frame on.
        EXPECT_TRUE(m_platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
        client.platform = m_platform.get();
        client.guiSignals = &signals;
        // Subscribed before the proxies connect, so the signals of the connect land in this queue
        // too; readList takes them out again.
        signals.subscribe(*signalQueue);
        // The base price has to stand in the rules before the simulation is initialised with them;
        // the factors expected by the editor tests are all worked out from it.
        rules->goodsPrices.standardPrices[kGood] = kBasePrice;
        client.simulation.init(&client, *rules);
        client.proxies.connect(&client);
        // The index is set before the town enters the town list. It is also the number a saved
        // stop carries, which the test of the file format reads back as the byte 3.
        town->index = 3;
        client.proxies.townList().addTown(town.get());
        player->world = nullptr;
        observation().setLocalPlayer(player.get());
        cargo->setCapacity(kCapacity);
        convoy->initialize(player.get(), cargo.get(), 0);
        trek->initialize(player.get(), Database::Trek::kDefaultMode, nullptr, trekCargo.get(), 0);
        trekCargo->setCapacity(kCapacity);
        services.clear();
    }
    ~RouteSession()
    {
        // Taken apart from the users down to the used: the proxies and the observation let go
        // while convoy, cart train and platform still exist, then the carriers drop their trader,
        // cargo and route. The client loses its platform pointer before the unmount, since
        // m_platform is declared last and so destroyed before the client. The core outlives all of
        // it.
        client.proxies.reset();
        observation().destroy();
        convoy->initialize(nullptr, nullptr, 0);
        convoy->setAutoTradeLogic(nullptr);
        trek->dissolve();
        client.platform = nullptr;
        m_platform->unmountUserFolder();
    }

    Client::Observation& observation() { return client.state.observation(); }
    UiProxyAutoTrade& proxy() { return client.proxies.autoTrade(); }

    // The convoy, selected, with a route of the stops (the town each time).
    Database::AutoTradeLogic* selectConvoyWithRoute(std::size_t stops)
    {
        // The local reference ends with this function, so the returned pointer lives by the
        // convoy's hold on the route and is of no use once another route is set. With 0 stops the
        // convoy has a route that is empty, which is not the same as having none; tests that need
        // none observe the convoy directly.
        auto logic = Core::makeRef<Database::AutoTradeLogic>();
        for (std::size_t i = 0; i < stops; ++i) {
            logic->addStop(town.get());
        }
        convoy->setAutoTradeLogic(logic.get());
        observation().observeConvoy(convoy.get());
        return logic.get();
    }
    Database::AutoTradeLogic* selectTrekWithRoute(std::size_t stops)
    {
        // Built like the convoy's route, but hung on the cart train. Tests that had the convoy
        // selected before call observeConvoy(nullptr) first, so that the cart train is the carrier
        // the proxy works on.
        auto logic = Core::makeRef<Database::AutoTradeLogic>();
        for (std::size_t i = 0; i < stops; ++i) {
            logic->addStop(town.get());
        }
        trek->setAutoTradeLogic(logic.get());
        observation().observeTrek(trek.get());
        return logic.get();
    }

    // Frames until the saved-route list is read whole; the signals of the start (the proxies'
    // connect) are taken.
    ::testing::AssertionResult readList()
    {
        // Each attempt runs one frame of the core and one update of the proxy, as the list takes
        // one file a frame. The condition is the proxy's own load index, not the number of
        // entries, because files that are passed over never become entries.
        auto read = TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                proxy().update(0.0f);
                return proxy().loadIndex() == UiProxyAutoTrade::kListComplete;
            },
            "the saved-route list");
        // Emptied even when the read failed, so that a later takeSignals shows just what the test
        // itself caused.
        takeSignals();
        return read;
    }

    // The requests of one type, in the order they were queued. The pointers lead into the queue,
    // so they must be read before requests.clear().
    template <class R>
    std::vector<const R*> queued()
    {
        return ClientTest::queuedRequests<R>(client.requests);
    }
    // Counts requests of every type by walking the queue. Tests that expect silence use it, since
    // queued() and changes() would overlook a request of another type.
    std::size_t queuedCount()
    {
        std::size_t count = 0;
        for (auto* request = client.requests.head(); request != nullptr; request = request->next()) {
            ++count;
        }
        return count;
    }
    // The changes queued: (kind, value).
    std::vector<std::pair<int, std::uint32_t>> changes()
    {
        // Keeps the queue's order, so a comparison with an expected list also checks which change
        // was sent first. Orders, creates, deletes and whole routes are other request types and do
        // not show up here.
        std::vector<std::pair<int, std::uint32_t>> found;
        for (const auto* change : queued<Client::ActionAutoTradeChange>()) {
            found.emplace_back(change->payload().command, change->payload().value);
        }
        return found;
    }
    std::vector<std::uint32_t> takeSignals()
    {
        // Popping empties the queue, so a second call returns only what came in between. The cast
        // is unchecked and holds because the queue is subscribed to the GUI dispatcher and to
        // nothing else; other messages must not be posted to it.
        std::vector<std::uint32_t> ids;
        while (auto message = signalQueue->pop()) {
            ids.push_back(static_cast<std::uint32_t>(static_cast<const Client::GuiSignal&>(*message).signal()));
        }
        return ids;
    }
    std::vector<std::int32_t> dialogKinds()
    {
        // Looks without closing: the dialogs stay in the list, and an answer is given by calling
        // the proxy's confirm method directly.
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    std::vector<std::string> displayNames()
    {
        std::vector<std::string> names;
        for (const auto& route : proxy().savedRoutes()) {
            names.push_back(std::string(route.displayName.begin(), route.displayName.end()));
        }
        return names;
    }
    std::string routeFolderFile(const std::string& name) const { return m_core.read(".user/autoroute/" + name); }
    fs::path userFolder() const { return m_core.folder() / ".user"; }
    // Looks at the disk itself and not at the core's file tree, so a file just written or deleted
    // is seen without waiting for a frame.
    bool hasRouteFolderFile(const std::string& name) const
    {
        return fs::exists(m_core.folder() / ".user" / "autoroute" / name);
    }
    void makeRouteFolderEntry(const std::string& name) const
    {
        // Makes a folder, not a file, under the given name, so that opening a file of that name
        // for writing must fail.
        fs::create_directories(m_core.folder() / ".user" / "autoroute" / name);
    }

    // The order matters: the client comes after the services, signals and rules and is destroyed
    // before them. The trader, town, cargo and carriers come after the client and go first, which
    // is why the destructor unties them from it beforehand.
    TestSupport::ClientServices services;
    Client::GuiSignalDispatcher signals;
    Core::RefPtr<Core::MessageQueue> signalQueue = Core::makeRef<Core::MessageQueue>();
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    RouteClient client;
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::GoodsContainer> cargo = Core::makeRef<Database::GoodsContainer>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Database::GoodsContainer> trekCargo = Core::makeRef<Database::GoodsContainer>();
    Core::RefPtr<Database::Trek> trek = Core::makeRef<Database::Trek>();

private:
    // Static, because it runs while m_core is being initialised and no other member exists yet. A
    // bare name such as vlr3.atr becomes .user/autoroute/vlr3.atr; a path that already begins with
    // .user/ is kept, which is what leaves .user/.keep outside the route folder.
    static TestSupport::FolderFiles withUserFolder(TestSupport::FolderFiles files)
    {
        // A hidden file makes the folder and stays out of the tree.
        files.emplace_back(".user/.keep", "");
        for (auto& [path, bytes] : files) {
            if (!path.starts_with(".user/")) {
                path = ".user/autoroute/" + path;
            }
        }
        return files;
    }

    // The initialiser reads m_core, which is allowed since m_core is declared first and so is
    // complete by now.
    Core::RefPtr<Integration::Platform_Win32> m_platform = Core::makeRef<Integration::Platform_Win32>(
        m_core.core(), Integration::Platform_Win32::kClientProductFolder,
        Integration::Platform_Win32::kClientPublisherFolder);
};

// ---- The editor ----

TEST(AutoTradeEditor, AnAmountBeyondTheCapacityIsSentUnlimitedOneBelowUnchanged)
{
    // The border lies just above the capacity: 101 and 150 are sent as kUnlimited, 100 goes out as
    // 100. Market and office orders share the rule, so each case sends one of both.
    RouteSession session;
    session.selectConvoyWithRoute(2);
    session.proxy().setSelectedStop(1);
    struct Case {
        std::int32_t amount;
        std::int32_t sent;
    };
    for (const Case c : {Case{kCapacity + 1, UiProxyAutoTrade::kUnlimited}, Case{kCapacity + 50, UiProxyAutoTrade::kUnlimited},
                         Case{kCapacity, kCapacity}}) {
        session.client.requests.clear();
        session.proxy().setMarketLoadOrder(kGood, c.amount, 50.0f);
        session.proxy().setOfficeLoadOrder(kGood, c.amount);
        const auto orders = session.queued<Client::ActionAutoTradeOrder>();
        ASSERT_EQ(orders.size(), 2u) << c.amount;
        for (const auto* order : orders) {
            // The payload holds the amount unsigned, so it is cast back before it is compared with
            // the signed constant.
            EXPECT_EQ(static_cast<std::int32_t>(order->payload().secondValue), c.sent) << c.amount;
            EXPECT_EQ(order->payload().stop, 1);
            EXPECT_EQ(order->payload().trader.get(), session.player.get());
        }
        EXPECT_EQ(orders[0]->payload().kind, UiProxyAutoTrade::kPresetMarketLoad);
        EXPECT_EQ(orders[1]->payload().kind, UiProxyAutoTrade::kPresetOfficeLoad);
    }
}

TEST(AutoTradeEditor, MarketOrderFactorsComeFromTheUnitPriceHeldBetweenTheLimits)
{
    // The factor is the unit price over the base price of 40, held between 0.9 and 2.0. A price of
    // 120 would give 3.0 and is cut to 2.0. When loading, 0.9 is added to the price first, so 47.1
    // gives 48 / 40 = 1.2 and not 1.1775; when unloading nothing is added, and 40 gives exactly
    // 1.0.
    RouteSession session;
    session.selectConvoyWithRoute(1);
    session.proxy().setSelectedStop(0);
    struct Case {
        bool load;
        float unitPrice;
        float factor;
    };
    const Case cases[] = {
        {true, 0.0f, 0.9f},                           // the lowest factor
        {true, 3.0f * kBasePrice, 2.0f},              // the highest
        {true, 47.1f, (47.1f + 0.9f) / kBasePrice},   // in between, with the load side's 0.9
        {false, static_cast<float>(kBasePrice), 1.0f},
        {false, 1000.0f, 2.0f},
    };
    for (const Case& c : cases) {
        session.client.requests.clear();
        if (c.load) {
            session.proxy().setMarketLoadOrder(kGood, 10, c.unitPrice);
        } else {
            session.proxy().setMarketUnloadOrder(kGood, 10, c.unitPrice);
        }
        const auto orders = session.queued<Client::ActionAutoTradeOrder>();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_FLOAT_EQ(orders[0]->payload().value, c.factor) << c.unitPrice;
        // Compared with the bare numbers 0 and 1, so a renumbering of the order kinds fails here
        // even if the constants are changed along with it.
        EXPECT_EQ(orders[0]->payload().kind, c.load ? 0 : 1);
    }
    // The route has a single stop, number 0, so 1 is the first number past its end.
    session.proxy().setSelectedStop(1);
    session.client.requests.clear();
    session.proxy().setMarketLoadOrder(kGood, 10, 50.0f);
    EXPECT_EQ(session.queuedCount(), 0u) << "no order for a stop the route does not have";
}

TEST(AutoTradeEditor, MovingAStopSendsItsNewPlaceAfterItLeftTheOld)
{
    // One value carries both places: the new one times 256 plus the old one. The new place is
    // counted after the stop was taken out, so a move to the back is lowered by one: 1 to 3 sends
    // 2 * 256 + 1 = 513, while 3 to 1 sends 1 * 256 + 3 = 259. With five stops both numbers must
    // be below 5, otherwise nothing is sent. A move onto itself is still sent.
    RouteSession session;
    session.selectConvoyWithRoute(5);
    struct Case {
        std::uint8_t from;
        std::uint8_t to;
        std::vector<std::pair<int, std::uint32_t>> sent;
    };
    const Case cases[] = {
        {1, 3, {{UiProxyAutoTrade::kMoveStop, 2 * 256 + 1}}},
        {3, 1, {{UiProxyAutoTrade::kMoveStop, 1 * 256 + 3}}},
        {2, 2, {{UiProxyAutoTrade::kMoveStop, 2 * 256 + 2}}},
        {0, 4, {{UiProxyAutoTrade::kMoveStop, 3 * 256 + 0}}},
        {2, 5, {}}, // behind the last stop
        {2, 6, {}},
        {5, 1, {}},
    };
    for (const Case& c : cases) {
        session.client.requests.clear();
        // Set anew in each round, so the check below sees the selection being dropped by this very
        // move. It is dropped for refused moves as well.
        session.proxy().setSelectedStop(0);
        session.proxy().moveStop(c.from, c.to);
        EXPECT_EQ(session.changes(), c.sent) << int(c.from) << " to " << int(c.to);
        EXPECT_EQ(session.proxy().selectedStop(), UiProxyAutoTrade::kNoStop);
    }
}

TEST(AutoTradeEditor, MovingAPresetGoodSendsItsPlaceUnlessItStaysWhereItIs)
{
    // The target is a place in the list as it stands before the move. Good 9 is at 2, so target 3
    // means the gap right behind it and comes to the same place as 2: no order. Target 4 is
    // lowered by one and sent as 3, target 0 is in front of the good and sent unchanged.
    RouteSession session;
    Database::AutoTradeLogic* route = session.selectConvoyWithRoute(1);
    // Goods 7, 8 and 9 are preset, in that order: good 9 stands at position 2.
    for (const std::uint32_t good : {7u, 8u, 9u}) {
        route->stop(0)->setFirst(10, good, 1.0f);
    }
    // Guards the set-up: the expected positions below hold only if good 9 really stands last.
    ASSERT_EQ(route->stop(0)->activeGoodAt(2), 9u);
    session.proxy().setSelectedStop(0);
    struct Case {
        std::uint32_t target;
        bool sent;
        std::int32_t position;
    };
    for (const Case c : {Case{3, false, 0}, Case{2, false, 0}, Case{4, true, 3}, Case{0, true, 0}}) {
        session.client.requests.clear();
        session.proxy().moveGood(9, c.target);
        const auto orders = session.queued<Client::ActionAutoTradeOrder>();
        ASSERT_EQ(orders.size(), c.sent ? 1u : 0u) << c.target;
        if (c.sent) {
            EXPECT_EQ(orders[0]->payload().kind, UiProxyAutoTrade::kMoveGood);
            EXPECT_EQ(orders[0]->payload().good, 9);
            // For this kind of order the field that otherwise carries the amount holds the new
            // position.
            EXPECT_EQ(static_cast<std::int32_t>(orders[0]->payload().secondValue), c.position);
        }
    }
}

TEST(AutoTradeEditor, APriceStepMovesTheFactorAndKeepsTheAmount)
{
    // One step is 0.05. The load side goes from 1.0 to 1.05; the unload side would go from 1.98 to
    // 2.03 and is held at 2.0. The first order of the stop belongs to the load side and the second
    // to the unload side, so setSide decides which of the two a step changes.
    RouteSession session;
    Database::AutoTradeLogic* route = session.selectConvoyWithRoute(1);
    route->stop(0)->setFirst(UiProxyAutoTrade::kUnlimited, kGood, 1.0f);
    route->stop(0)->setSecond(20, kGood, 1.98f);
    session.proxy().setSelectedStop(0);
    session.proxy().setSide(UiProxyAutoTrade::kLoadSide);
    const UiProxyAutoTrade::PresetOrder shown = session.proxy().getPresetOrder(0);
    EXPECT_EQ(shown.code, UiProxyAutoTrade::kMarketLoad);
    EXPECT_EQ(shown.amount, static_cast<std::int32_t>(kCapacity + 1)) << "unlimited shows as the capacity + 1";
    // The same limits as for the factors, turned into prices: 40 * 0.9 = 36 and 40 * 2 = 80.
    EXPECT_EQ(session.proxy().priceRange(0).minimum, kBasePrice * 9 / 10);
    EXPECT_EQ(session.proxy().priceRange(0).maximum, kBasePrice * 2);
    session.proxy().stepPriceFactor(0, true);
    session.proxy().setSide(UiProxyAutoTrade::kUnloadSide);
    session.proxy().stepPriceFactor(0, true);
    // Good 4 is the only preset good and stands at position 0, so position 1 is empty.
    session.proxy().stepPriceFactor(1, true);
    const auto orders = session.queued<Client::ActionAutoTradeOrder>();
    ASSERT_EQ(orders.size(), 2u) << "no order at a position without a preset good";
    EXPECT_EQ(orders[0]->payload().kind, UiProxyAutoTrade::kPresetMarketLoad);
    EXPECT_FLOAT_EQ(orders[0]->payload().value, 1.05f);
    EXPECT_EQ(static_cast<std::int32_t>(orders[0]->payload().secondValue), UiProxyAutoTrade::kUnlimited)
        << "the stop's own amount, still unlimited";
    EXPECT_EQ(orders[1]->payload().kind, UiProxyAutoTrade::kPresetMarketUnload);
    EXPECT_FLOAT_EQ(orders[1]->payload().value, 2.0f) << "held at the highest factor";
    EXPECT_EQ(orders[1]->payload().secondValue, 20u);
}

TEST(AutoTradeEditor, AnOverloadedConvoyNeitherStartsNorStopsItsRoute)
{
    // Both switching on and switching off are tried in each case, because the load is checked for
    // both. At 101 units neither change is queued; at 100 both are, in the order of the calls.
    RouteSession session;
    session.selectConvoyWithRoute(2);
    struct Case {
        std::uint32_t units;
        Calls messages;
        std::vector<std::pair<int, std::uint32_t>> sent;
    };
    const Case cases[] = {
        {kCapacity + 1,
         {"UiProxyMessages::playSignal(17, 0, 0, 0)"}, // one message of a kind waits at a time
         {}},
        {kCapacity, {}, {{UiProxyAutoTrade::kStartRoute, 0}, {UiProxyAutoTrade::kStopRoute, 0}}}, // a full hold is fine
    };
    for (const Case& c : cases) {
        session.client.requests.clear();
        session.services.clear();
        // Counts on setGoods replacing the amount: the second case needs 100 units in the hold,
        // not 201.
        session.cargo->setGoods(kGood, c.units, 10.0f);
        session.proxy().setRouteActive(true);
        session.proxy().setRouteActive(false);
        EXPECT_EQ(session.changes(), c.sent) << c.units;
        // The messages are taken out as they are read, so those of one case cannot be counted for
        // the next.
        EXPECT_EQ(ClientTest::takePostedMessages(session.client.proxies.messages()), c.messages) << c.units;
    }
}

TEST(AutoTradeEditor, AStopTheCarrierCannotCallAtKeepsTheRouteFromStarting)
{
    // The first route runs through an open and a closed town. While the convoy's flag is unset the
    // start goes through; with the flag set the same route is refused.
    RouteSession session;
    auto closed = Core::makeRef<Database::Town>();
    closed->index = 5;
    closed->addFlags(UiProxyAutoTrade::kClosedTownBit);
    Database::AutoTradeLogic* route = session.selectConvoyWithRoute(1);
    route->addStop(closed.get());
    session.proxy().setRouteActive(true);
    EXPECT_EQ(session.changes().size(), 1u) << "a closed town bars only convoys with ships barred from rivers";

    session.client.requests.clear();
    session.convoy->setFlags(Database::Convoy::kShipLacksFlagBit, true);
    // The convoy is overloaded as well, so both objections apply at once. Only message 19, the one
    // about the stops, may appear; message 17 would mean that the cargo was looked at first.
    session.cargo->setGoods(kGood, kCapacity + 1, 10.0f);
    session.proxy().setRouteActive(true);
    EXPECT_TRUE(session.changes().empty());
    EXPECT_EQ(ClientTest::takePostedMessages(session.client.proxies.messages()), (Calls{"UiProxyMessages::playSignal(19, 0, 0, 0)"}))
        << "the stops are judged before the cargo";

    // A cart train: a stop in another town needs a land route from the train's town.
    session.observation().observeConvoy(nullptr);
    // From here on the cart train is the carrier. No land route is set up between the two towns,
    // so a stop in its own town is accepted and the added stop in the other town bars the start.
    route = session.selectTrekWithRoute(1);
    session.trek->setLocation(session.town.get());
    session.services.clear();
    session.client.requests.clear();
    session.proxy().setRouteActive(true);
    EXPECT_EQ(session.changes().size(), 1u) << "a stop in the train's own town";
    route->addStop(closed.get());
    session.client.requests.clear();
    session.proxy().setRouteActive(true);
    EXPECT_TRUE(session.changes().empty());
    session.trekCargo->setGoods(kGood, kCapacity + 1, 10.0f);
    // With the far stop gone, the overloaded cargo is the one objection left, and it is raised for
    // switching off too. Both messages wait together because they are of different kinds, and each
    // differs in one argument from the convoy's version.
    route->removeStop(1);
    session.proxy().setRouteActive(false);
    EXPECT_EQ(ClientTest::takePostedMessages(session.client.proxies.messages()),
              (Calls{"UiProxyMessages::playSignal(19, 1, 0, 0)", "UiProxyMessages::playSignal(17, 0, 0, 1)"}));
    session.trek->setLocation(nullptr);
}

TEST(AutoTradeEditor, ACartTrainsRepairSwitchCanOnlyBeTurnedOff)
{
    // Four calls, one request. Turning on is refused for a cart train, stop 1 is already off and
    // stop 2 does not exist; only turning off stop 0, whose flag is still set, is sent, with the
    // stop's number as the value.
    RouteSession session;
    Database::AutoTradeLogic* route = session.selectTrekWithRoute(2);
    route->stop(1)->setFlagA(false);
    session.proxy().setStopRepair(0, true);
    session.proxy().setStopRepair(1, false);
    session.proxy().setStopRepair(2, false);
    EXPECT_TRUE(session.changes().empty());
    session.proxy().setStopRepair(0, false);
    EXPECT_EQ(session.changes(), (std::vector<std::pair<int, std::uint32_t>>{{UiProxyAutoTrade::kRepairOff, 0}}));
    EXPECT_FALSE(session.proxy().stopRepairFlag(0)) << "a cart train's stop shows no switch";

    session.observation().observeTrek(nullptr);
    session.selectConvoyWithRoute(2);
    session.client.requests.clear();
    // A convoy may switch both ways, and the request goes out even though the stop's flag is
    // already set. Only the stop past the end is refused.
    session.proxy().setStopRepair(1, true);
    session.proxy().setStopRepair(1, false);
    session.proxy().setStopRepair(2, true);
    EXPECT_EQ(session.changes(), (std::vector<std::pair<int, std::uint32_t>>{{UiProxyAutoTrade::kRepairOn, 1},
                                                                            {UiProxyAutoTrade::kRepairOff, 1}}));
    // Still set after the request to turn it off: the proxy queues requests and leaves the route
    // alone, and nothing in the test carries them out.
    EXPECT_TRUE(session.proxy().stopRepairFlag(1));
}

TEST(AutoTradeEditor, ClosingTheEditorGivesUpARouteWithoutStops)
{
    // A new session for each count, so that the window requests and the queue of the first round
    // cannot satisfy the checks of the second.
    for (const std::size_t stops : {0u, 1u}) {
        RouteSession session;
        session.selectConvoyWithRoute(stops);
        // The pushed state takes effect with switchState, so both calls are needed before the
        // editor is opened over the town.
        session.client.state.pushState(Client::StateMgr::kTown);
        session.client.state.switchState();
        session.proxy().openEditor();
        EXPECT_TRUE(session.proxy().isWindowOpen());
        session.proxy().close(false);
        EXPECT_FALSE(session.proxy().isWindowOpen());
        EXPECT_EQ(session.queued<Client::ActionAutoTradeDelete>().size(), stops == 0 ? 1u : 0u) << stops;
        const auto& windows = session.client.state.windowRequests();
        ASSERT_FALSE(windows.empty());
        // The last window request must be the closing of the editor, whether or not the route was
        // given up.
        EXPECT_EQ(windows.back().window, UiProxyAutoTrade::kEditorWindow);
        EXPECT_FALSE(windows.back().open);
    }
}

TEST(AutoTradeEditor, TheRouteRunsByTheSelectedConvoyOrCartTrain)
{
    // The two carriers keep this in different places: a convoy in its state, a cart train in a
    // flag. The convoy is deselected before the cart train is looked at, so its running route
    // cannot answer for the other.
    RouteSession session;
    EXPECT_FALSE(session.proxy().isRouteActive()) << "nothing selected";
    session.selectConvoyWithRoute(1);
    EXPECT_FALSE(session.proxy().isRouteActive());
    session.convoy->setState(UiProxyAutoTrade::kRouteRunningState);
    EXPECT_TRUE(session.proxy().isRouteActive());
    session.observation().observeConvoy(nullptr);
    session.selectTrekWithRoute(1);
    EXPECT_FALSE(session.proxy().isRouteActive());
    session.trek->setFlag(Database::Trek::kFlagRouteActive, true);
    EXPECT_TRUE(session.proxy().isRouteActive());
}

TEST(AutoTradeEditor, AnotherTradersConvoyIsNoTarget)
{
    RouteSession session;
    auto other = Core::makeRef<Database::Trader>();
    session.selectConvoyWithRoute(0);
    // Only the owner changes; the convoy stays selected and keeps its cargo and route. Create,
    // remove, start and the load window must then all do nothing.
    session.convoy->initialize(other.get(), session.cargo.get(), 0);
    session.proxy().createRoute();
    session.proxy().removeStop(0);
    session.proxy().setRouteActive(true);
    session.proxy().openLoadSave(1);
    EXPECT_EQ(session.queuedCount(), 0u);
    EXPECT_TRUE(session.client.state.windowRequests().empty());
    // The counter-check: given back to the player, the same convoy accepts the same call, so it
    // was the owner that stopped the calls above.
    session.convoy->initialize(session.player.get(), session.cargo.get(), 0);
    session.proxy().createRoute();
    EXPECT_EQ(session.queued<Client::ActionAutoTradeCreate>().size(), 1u);
}

// ---- The saved routes ----

TEST(SavedRoutes, TheFolderIsListedOneFileAFrameJudgedByContent)
{
    // Made outside the session because its index goes into a file that must exist before the
    // session starts. The session's town list does not know this town, yet the file is listed:
    // towns are judged when a route is loaded, not when it is listed.
    auto town = Core::makeRef<Database::Town>();
    town->index = 2;
    RouteSession session({
        {"a.atr", header(4).substr(0, 15)},                      // too short: passed over
        {"b.atr", header(4, 0, 1, 77) + std::string(2, '\0')},    // no magic: its file name
        {"c.atr", header(4)},                                    // 16 bytes, no stops, no name: listed
        {"Harbour.ATR", routeFile({town.get()}, u"Harbour run")},
        {"x.dat", header(3, 0, 1, 5)},                           // an old version: its file name
        {"y.atr", header(5)},                                    // newer than the game: passed over
        {"z.atr", routeFile({}, u"")},                           // an empty display name
    });
    ASSERT_TRUE(session.readList());
    // Sorted by display name, and by code unit, so the capital H comes before the small b. A file
    // without the magic, or with an empty display name, shows its file name. The ending is dropped
    // if it is .atr in either case, while x.dat keeps its own.
    EXPECT_EQ(session.displayNames(), (std::vector<std::string>{"Harbour run", "b", "c", "x.dat", "z"}));
    struct Expected {
        const char* fileName;
        const char* diskName;
        std::int32_t stops;
        std::uint32_t time;
    };
    const Expected expected[] = {
        {"Harbour", "Harbour.ATR", 1, 0}, {"b", "b.atr", 0, 77}, {"c", "c.atr", 0, 0}, {"x.dat", "x.dat", 0, 5},
        {"z", "z.atr", 0, 0}};
    ASSERT_EQ(session.proxy().savedRoutes().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& route = session.proxy().savedRoutes()[i];
        EXPECT_EQ(route.fileName, expected[i].fileName);
        // The name on disk is kept beside the shortened one, with its case and ending, since
        // overwriting and deleting have to find exactly that file.
        EXPECT_EQ(route.diskName, expected[i].diskName);
        EXPECT_EQ(route.stopCount, expected[i].stops);
        EXPECT_EQ(route.timeValue, expected[i].time);
    }
    EXPECT_EQ(session.proxy().savedRoutes()[0].fileBytes.size(), routeFile({town.get()}, u"Harbour run").size())
        << "a file read from disk keeps its whole bytes";
}

TEST(SavedRoutes, AFileNameIsDecodedAsUtf8)
{
    // C3 A9 is the UTF-8 form of U+00E9 and gives one unit, not two. The function is static, so no
    // session is needed.
    EXPECT_EQ(UiProxyAutoTrade::fileNameToWide("Nord\xC3\xA9"), u"Nord\u00E9");
    EXPECT_EQ(UiProxyAutoTrade::fileNameToWide(""), u"");
    EXPECT_EQ(UiProxyAutoTrade::fileNameToWide("a\xFF"), u"a\uFFFD") << "no UTF-8: a stand-in, never a failure";
}

TEST(SavedRoutes, ADisplayNameIsBoundedByItsUnitsAndTheDataEnd)
{
    RouteSession session;
    std::u16string longName(300, u'n');
    std::string unterminated = routeFile({}, u"abc");
    // The name takes 61 00 62 00 63 00 and the 0 unit 00 00. Without the last three bytes the data
    // ends in a lone 63, and half a unit must not be read: the name is "ab".
    unterminated.resize(unterminated.size() - 3); // the 0 unit and half of 'c' are cut off
    const std::string files[] = {routeFile({}, longName.c_str()), unterminated};
    for (const std::string& file : files) {
        // Goes straight into the list, past the disk and the frame-by-frame reading, so the
        // session needs no files and no readList.
        session.proxy().loadRouteFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    }
    ASSERT_EQ(session.proxy().savedRoutes().size(), 2u);
    // The short name comes first although its file was loaded second, as the list is sorted.
    EXPECT_EQ(session.proxy().savedRoutes()[0].displayName, u"ab");
    EXPECT_EQ(session.proxy().savedRoutes()[1].displayName, longName.substr(0, UiProxyAutoTrade::kMaxDisplayName));
}

TEST(SavedRoutes, NewFilesAreNumberedPastTheHighestNumberSeen)
{
    // The numbers are compared as numbers: 12 beats 3, although "vlr3" sorts behind "vlr12" as
    // text. A name with no number after the prefix and one shorter than the prefix are passed
    // over.
    RouteSession session({{"vlr3.atr", header(4)}, {"vlr12.atr", header(4)}, {"vlrx.atr", header(4)}, {"vl.a", ""}});
    EXPECT_EQ(session.proxy().newRouteName(), "vlr13");
    EXPECT_EQ(session.proxy().newRouteName(), "vlr14") << "also before the tree shows the new file";
}

TEST(SavedRoutes, ASavedFileIsTheRouteRecordTheMagicAndTheDisplayName)
{
    RouteSession session;
    ASSERT_TRUE(session.readList());
    Database::AutoTradeLogic* route = session.selectConvoyWithRoute(1);
    route->setName(u"R");
    route->setOptions(0x01020304);
    // The index -1 means that no listed entry was chosen. The typed name is not in the list
    // either, so the file is written at once, without a question, under the first free number.
    session.proxy().askOverwriteRoute(-1, u"North run");
    ASSERT_TRUE(session.hasRouteFolderFile("vlr1.atr"));
    const std::string file = session.routeFolderFile("vlr1.atr");
    // Version 4, one stop, a name length of 2 for "R" and its 0 unit, then the options, low byte
    // first. The length 20 is given because a string built from the bare literal would end at the
    // first zero byte.
    const std::string head("\x04\0\0\0" "\x01\0\0\0" "\x02\0\0\0" "\x04\x03\x02\x01" "R\0\0\0", 20);
    std::string tail("\xFE\xAF\xDE\xBA", 4);
    putUnits(tail, u"North run");
    tail += std::string(2, '\0');
    // 20 bytes of head, one stop, and a tail of 4 + 9 * 2 + 2 = 24 bytes for the magic, "North
    // run" and its 0 unit.
    ASSERT_EQ(file.size(), head.size() + Database::AutoTradeRoute::kStopFormSize + tail.size());
    EXPECT_EQ(file.substr(0, head.size()), head);
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    EXPECT_EQ(file.substr(head.size(), 1), "\x03") << "the stop names its town by index";

    ASSERT_EQ(session.proxy().savedRoutes().size(), 1u);
    const auto& entry = session.proxy().savedRoutes()[0];
    EXPECT_EQ(entry.fileName, "vlr1");
    EXPECT_EQ(entry.displayName, u"North run");
    EXPECT_EQ(entry.stopCount, 1);
    // The time value of an entry is the options field of the route, the last of the four header
    // values.
    EXPECT_EQ(entry.timeValue, 0x01020304u);
    EXPECT_EQ(bytesOf(entry.fileBytes), file.substr(0, file.size() - tail.size())) << "the record alone";
    // Signal 44 goes out once for a saved file, and again when one is deleted; a failed write
    // sends none.
    EXPECT_EQ(session.takeSignals(), (std::vector<std::uint32_t>{44}));
}

TEST(SavedRoutes, TheListKeepsCodeUnitOrder)
{
    RouteSession session;
    ASSERT_TRUE(session.readList());
    session.selectConvoyWithRoute(1);
    // Saved in an order that is not the sorted one. N (4E) comes before n (6E), and a name comes
    // before a longer one that begins with it.
    for (const char16_t* name : {u"north run", u"North run 2", u"North run"}) {
        session.proxy().askOverwriteRoute(-1, name);
    }
    EXPECT_EQ(session.displayNames(), (std::vector<std::string>{"North run", "North run 2", "north run"}));
    EXPECT_EQ(session.proxy().savedRouteName(1), u"North run 2");
    // Three entries, so 3 is past the end and gives an empty name.
    EXPECT_EQ(session.proxy().savedRouteName(3), u"");
}

TEST(SavedRoutes, SavingUnderAListedNameAsksThenWritesThatEntrysFileInPlace)
{
    RouteSession session({{"Harbour.ATR", routeFile({}, u"Harbour run")}, {"vlr4.atr", routeFile({}, u"West")}});
    ASSERT_TRUE(session.readList());
    session.selectConvoyWithRoute(2);
    // The typed name decides, not the index: entry 1 is "West", but "Harbour run" is entry 0, and
    // that becomes the chosen route. The question is put before anything touches the disk.
    session.proxy().askOverwriteRoute(1, u"Harbour run"); // the index names another entry: found by name
    EXPECT_EQ(session.dialogKinds(), (std::vector<std::int32_t>{UiProxyAutoTrade::kOverwriteDialog}));
    EXPECT_EQ(session.proxy().chosenRoute(), 0);
    EXPECT_EQ(session.routeFolderFile("Harbour.ATR"), routeFile({}, u"Harbour run")) << "nothing written yet";
    session.proxy().confirmOverwrite();
    EXPECT_EQ(session.proxy().chosenRoute(), -1);
    ASSERT_EQ(session.proxy().savedRoutes().size(), 2u);
    EXPECT_EQ(session.proxy().savedRoutes()[0].fileName, "Harbour");
    EXPECT_EQ(session.proxy().savedRoutes()[0].stopCount, 2);
    // Offset 4 is the low byte of the stop count, now 2 for the convoy's route where the old file
    // had 0.
    EXPECT_EQ(session.routeFolderFile("Harbour.ATR").substr(4, 1), "\x02") << "the file on disk, by its own name";
    // On a file system that tells upper from lower case, writing to the shortened name plus .atr
    // would leave a second file here. The next line rules out a newly numbered file, which would
    // be vlr5 after vlr4.
    EXPECT_FALSE(session.hasRouteFolderFile("Harbour.atr"));
    EXPECT_FALSE(session.hasRouteFolderFile("vlr5.atr"));
}

TEST(SavedRoutes, AFailedWriteLeavesTheListAndTellsThePlayer)
{
    RouteSession session;
    ASSERT_TRUE(session.readList());
    // Numbering starts at 1 in an empty folder, so this is the name the save will try. The folder
    // is made after the list was read, which leaves the list empty.
    session.makeRouteFolderEntry("vlr1.atr"); // a folder where the file would go
    session.selectConvoyWithRoute(1);
    session.proxy().askOverwriteRoute(-1, u"North run");
    EXPECT_TRUE(session.proxy().savedRoutes().empty());
    EXPECT_TRUE(session.takeSignals().empty());
    EXPECT_EQ(ClientTest::takePostedMessages(session.client.proxies.messages()), (Calls{"UiProxyMessages::playSignal(20, 0, 0, 0)"}));
}

TEST(SavedRoutes, NothingIsSavedWithoutARouteWithStops)
{
    RouteSession session;
    ASSERT_TRUE(session.readList());
    // Two different refusals: first no carrier is selected at all, then the convoy has a route but
    // no stops in it.
    session.proxy().askOverwriteRoute(-1, u"None");
    session.selectConvoyWithRoute(0);
    session.proxy().askOverwriteRoute(-1, u"Empty");
    EXPECT_TRUE(session.proxy().savedRoutes().empty());
    EXPECT_FALSE(session.hasRouteFolderFile("vlr1.atr"));
    // The typed name is remembered even though the save was refused.
    EXPECT_EQ(session.proxy().typedName(), u"Empty");
}

TEST(SavedRoutes, DeletingRemovesTheEntryAndTheFileByItsNameOnDisk)
{
    // One name with its ending in capitals and one with another ending: a deletion that put the
    // file name together from the listed name and .atr would miss either.
    for (const char* name : {"Harbour.ATR", "x.dat"}) {
        RouteSession session({{name, routeFile({}, u"Only")}});
        ASSERT_TRUE(session.readList());
        // The list has one entry, number 0, so 1 must not even open the dialog.
        session.proxy().askDeleteRoute(1);
        EXPECT_TRUE(session.dialogKinds().empty()) << "no such entry";
        session.proxy().askDeleteRoute(0);
        EXPECT_EQ(session.dialogKinds(), (std::vector<std::int32_t>{UiProxyAutoTrade::kDeleteDialog}));
        session.proxy().deleteRoute();
        EXPECT_TRUE(session.proxy().savedRoutes().empty());
        EXPECT_EQ(session.takeSignals(), (std::vector<std::uint32_t>{44}));
        EXPECT_FALSE(session.hasRouteFolderFile(name)) << name;
    }
}

TEST(SavedRoutes, TypedNamesThatLookLikePathsStayDisplayNamesAndEveryFileStaysInTheRouteFolder)
{
    RouteSession session;
    ASSERT_TRUE(session.readList());
    session.selectConvoyWithRoute(1);
    // Lists every regular file below the user folder, by its path from there, so a file that
    // landed beside the route folder would show up as well. Sorted, because set_difference needs
    // both of its ranges in order.
    const auto userFiles = [&session] {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(session.userFolder())) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), session.userFolder()).generic_string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> before = userFiles();
    // Names that would climb out of the folder, need a subfolder or name a drive, and one that
    // Windows reserves for a device.
    const std::u16string names[] = {u"../x", u"a/b", u"c:\\d", u"con"};
    for (const std::u16string& name : names) {
        session.proxy().askOverwriteRoute(-1, name);
    }
    ASSERT_EQ(session.proxy().savedRoutes().size(), std::size(names));
    const std::vector<std::string> after = userFiles();
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, (std::vector<std::string>{"autoroute/vlr1.atr", "autoroute/vlr2.atr", "autoroute/vlr3.atr",
                                               "autoroute/vlr4.atr"}))
        << "the files are numbered, whatever was typed";
    for (const std::u16string& name : names) {
        const auto& saved = session.proxy().savedRoutes();
        // Searched rather than compared by position, since the list is sorted by name and not in
        // the order of typing.
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(),
                                [&](const UiProxyAutoTrade::ProxyRoute& route) { return route.displayName == name; }));
    }
}

TEST(SavedRoutes, LoadingIntoACarrierWithARouteAsksFirst)
{
    auto town = Core::makeRef<Database::Town>();
    const std::string file = routeFile({town.get()}, u"East");
    RouteSession session({{"vlr1.atr", file}});
    // The town has to be in the client's list before the route is loaded; a route with an unlisted
    // town is not sent.
    session.client.proxies.townList().addTown(town.get());
    ASSERT_TRUE(session.readList());
    session.observation().observeConvoy(session.convoy.get());
    session.proxy().selectRouteToLoad(0);
    auto routes = session.queued<Client::ActionAutoTradeRoute>();
    ASSERT_EQ(routes.size(), 1u) << "a convoy without a route takes it at once";
    EXPECT_EQ(routes[0]->payload().convoy.get(), session.convoy.get());
    // The request carries the whole file as it was read, the magic and the display name included.
    EXPECT_EQ(bytesOf(routes[0]->payload().body), file);
    EXPECT_EQ(session.proxy().chosenRoute(), -1);

    session.client.requests.clear();
    session.selectConvoyWithRoute(1);
    session.proxy().selectRouteToLoad(0);
    EXPECT_EQ(session.dialogKinds(), (std::vector<std::int32_t>{UiProxyAutoTrade::kLoadDialog}));
    // Until the player agrees nothing is sent; loadSelectedRoute then sends the route chosen
    // before the question and clears the choice.
    EXPECT_EQ(session.queuedCount(), 0u);
    session.proxy().loadSelectedRoute();
    EXPECT_EQ(session.queued<Client::ActionAutoTradeRoute>().size(), 1u);
    EXPECT_EQ(session.proxy().chosenRoute(), -1);
}

TEST(SavedRoutes, AFileIsLoadedOnlyWithListedTownsFewStopsAndModesInRange)
{
    auto unlisted = Core::makeRef<Database::Town>();
    unlisted->index = 9;
    struct Case {
        const char* what;
        std::size_t stops;
        bool listedTowns;
        std::uint32_t mode; // of good 5 at the first stop
        bool loads;
    };
    // Each refused case breaks just one rule, and the two stop counts lie on either side of the
    // limit.
    const Case cases[] = {
        {"two stops", 2, true, Database::AutoTradeStop::kActive, true},
        {"as many stops as a route may have", UiProxyAutoTrade::kMaxLoadedStops, true, 0, true},
        {"one stop too many", UiProxyAutoTrade::kMaxLoadedStops + 1, true, 0, false},
        {"a town outside the town list", 2, false, 0, false},
        {"a mode out of range", 2, true, UiProxyAutoTrade::kHighestGoodMode + 1, false},
    };
    for (const Case& c : cases) {
        RouteSession session;
        auto route = Core::makeRef<Database::AutoTradeRoute>();
        for (std::size_t i = 0; i < c.stops; ++i) {
            // Only the second stop gets the unlisted town, so a check that looked at the first
            // stop alone would let the route through.
            route->addStop(i == 1 && !c.listedTowns ? unlisted.get() : session.town.get());
        }
        route->stop(0)->setActivity(5, c.mode);
        const Database::RecordArray<Database::Town> towns;
        const Database::RecordArray<Database::Office> offices;
        std::vector<std::uint8_t> record;
        kit::ArrayStreamWriter stream(record);
        route->writeFile(stream, Database::RouteTownList(towns, offices));
        session.proxy().loadRouteFile(record.data(), record.size());
        // Every file is listed, even those that will not load: the rules on towns, stops and modes
        // apply only when a route is picked.
        ASSERT_EQ(session.proxy().savedRoutes().size(), 1u) << c.what;
        session.observation().observeConvoy(session.convoy.get());
        session.proxy().selectRouteToLoad(0);
        EXPECT_EQ(session.queued<Client::ActionAutoTradeRoute>().size(), c.loads ? 1u : 0u) << c.what;
        // The choice is dropped whether the route was sent or refused, so a refused file cannot be
        // loaded by a later confirmation.
        EXPECT_EQ(session.proxy().chosenRoute(), -1) << c.what;
    }
}

TEST(SavedRoutes, ARouteSavedInOneRunIsListedInTheNextAndLoadsWhole)
{
    // Each session has a folder of its own, so the file is carried over as bytes. The inner block
    // ends the first session, with its core stopped and its user folder unmounted, before the next
    // one starts.
    std::string saved;
    {
        RouteSession first;
        ASSERT_TRUE(first.readList());
        first.selectConvoyWithRoute(2);
        first.proxy().askOverwriteRoute(-1, u"Nord\u00E9 run");
        saved = first.routeFolderFile("vlr1.atr");
    }
    ASSERT_FALSE(saved.empty());
    RouteSession next({{"vlr1.atr", saved}});
    ASSERT_TRUE(next.readList());
    ASSERT_EQ(next.proxy().savedRoutes().size(), 1u);
    EXPECT_EQ(next.proxy().savedRouteName(0), u"Nord\u00E9 run");
    EXPECT_EQ(next.proxy().savedRoutes()[0].stopCount, 2);
    next.observation().observeConvoy(next.convoy.get());
    next.proxy().selectRouteToLoad(0);
    const auto routes = next.queued<Client::ActionAutoTradeRoute>();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(bytesOf(routes[0]->payload().body), saved);
    // The body still has the magic and the display name behind the record; the reader must return
    // Ok in spite of that tail.
    kit::MemoryStreamReader stream(routes[0]->payload().body.data(), routes[0]->payload().body.size());
    auto read = Core::makeRef<Database::AutoTradeRoute>();
    EXPECT_EQ(read->readFile(stream, nullptr), Database::RouteReadResult::Ok) << "the server's reader takes it";
}

} // namespace
