// The trading office window over its bundled movie, opened through the office proxy of a client
// whose state manager, send queue and GUI player are real: the first page, the town switch, the
// private page's family and move button, the goods rows, the guards, the administrator's page
// with its rows, picker, mode, copy and paste, and the movie's bindings, layout and texts.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionStoreKeeper.h"
#include "client/ControlConfig.h"
#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyOffice.h"
#include "core/Messaging/MessageCentral.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/office/GuiKontor.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Client::UiProxyOffice;
using NGFxGUI::GuiKontor;

// Root of the clip paths read below. Paths are absolute from _level0, because variables are read
// by full path and elements are found by the crc32 of theirs.
constexpr const char* kDialog = "_level0.kontor.dialog";
// Orders keep a price as a factor of the base price, so the tests need a good whose base price is
// known: a factor of 1.2 on 15 shows as 18 gold.
constexpr std::uint32_t kCheapGood = 2; // base price 15

// The entries start with different words on purpose. A headline or family text then shows by
// itself which id the screen picked and whether %1 was filled with the town's name.
class OfficeTexts : public l10ntest::LoadedTable {
public:
    OfficeTexts() : LoadedTable({
            {"ID_GUI_TOWN_00", u"Visby"},
            {"ID_GUI_TOWN_01", u"Lübeck"},
            {"ID_GUI_OFFICE_TITLE_TOWN", u"Office in %1"},
            {"ID_GUI_BUILDING_28", u"Trading office"},
            {"ID_GUI_OFFICE_PRIVATE_MARRIED", u"married to %1"},
            {"ID_GUI_OFFICE_PRIVATE_NOT_MARRIED", u"single"},
            {"ID_GUI_OFFICE_PRIVATE_CHILDREN", u"children:"},
            {"ID_GUI_OFFICE_PRIVATE_CHILDREN_TEXT", u"child %1"},
            {"ID_GUI_OFFICE_GOODS_TITLE", u"Goods in %1"},
        }) {}
};

// Two towns of the world, Visby (the current one, listed first) and the home town Lübeck; the
// player has an office with storage and balance in Visby.
class OfficeScreen : public ClientTest::StateMgrFixture {
protected:
    // Wires the members together in the order in which they need each other: screens and proxies
    // first, then the player, the simulation over the rules, the towns, and last the office, which
    // needs both its owner and its town.
    OfficeScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
        owner->kind = Database::Trader::kHumanPlayer;
        owner->playerData = Core::makeRef<Database::PlayerData>();
        owner->homeTown = home;
        observation().setLocalPlayer(owner.get());
        observation().setLocalPlayerSlot(0);
        rules->goodsPrices.standardPrices[kCheapGood] = 15;
        // The simulation gets the rules by reference. The goods test changes the trade system only
        // after this constructor has run and still expects the rows to show the new figures.
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        std::uint8_t index = 0;
        // The order decides the index: Visby becomes 0 and Lübeck 1, which matches the text ids
        // ID_GUI_TOWN_00 and ID_GUI_TOWN_01 above. The data is attached with the same index that
        // the next line stores in the town.
        for (Database::Town* each : {town.get(), home.get()}) {
            each->attachData(world.get(), index, Core::makeRef<Database::HideoutData>().get());
            each->index = index++;
            world->towns().push_back(each);
            client.proxies.townList().addTown(each);
        }
        town->setMarket(market.get());
        market->setCountValue(50); // five guards at most
        // Only Visby gets an office here, so the town switch has nowhere to go until a test adds
        // one in Lübeck.
        here = officeIn(town.get());
    }
    // Trader, offices, storekeepers, towns and world point at one another. The links are cut by
    // hand while all of them still exist, because the members are destroyed only after this body
    // ends. The window goes first, since its screen works on the proxies and on the data untied
    // below.
    ~OfficeScreen() override
    {
        if (office().isOpen()) {
            office().setOpen(false);
        }
        player->closeAllMovies();
        player->purgeClosedMovies();
        office().setClient(nullptr);
        simulation.reset();
        client.simulation = nullptr;
        observation().clear();
        observation().destroy();
        // A keeper was initialized with its office, so it is untied and dropped before the office
        // loses its own owner, town, storage and balance.
        for (const auto& each : owner->offices) {
            if (each->storeKeeper) {
                each->storeKeeper->initialize(nullptr);
                each->storeKeeper = nullptr;
            }
            each->initialize(nullptr, nullptr, nullptr, nullptr);
        }
        // Emptied only after the loop, which walks this same list. From here on the pointer in
        // here must not be used.
        owner->offices.clear();
        for (Database::Town* each : {town.get(), home.get()}) {
            each->detachAll();
        }
        world->towns().clear();
    }

    UiProxyOffice& office() { return client.proxies.office(); }
    // Adds an office of the player in the given town, with its own storage and balance. A test may
    // call it while the window is open; no signal is sent.
    Database::Office* officeIn(Database::Town* where)
    {
        auto made = Core::makeRef<Database::Office>();
        auto storage = Core::makeRef<Database::LimitedContainer>();
        // This capacity comes back as the upper end of the amount control on the administrator's
        // page.
        storage->setCapacity(400);
        made->initialize(owner.get(), where, storage.get(), Database::OfficeBalance::create().get());
        // The list has to hold the office before the return: the local reference ends with this
        // function, and callers keep only the plain pointer.
        owner->offices.push_back(made.get());
        return made.get();
    }
    // Puts a keeper into the Visby office as data only. With the window already open, a test must
    // also send the StoreKeeper signal, as the server's answer would, before the screen shows him.
    Database::StoreKeeper* hire()
    {
        auto keeper = Core::makeRef<Database::StoreKeeper>();
        keeper->initialize(here);
        here->storeKeeper = keeper;
        return keeper.get();
    }

    // Asks for the window through the proxy, lets the state manager carry out the request and then
    // looks for the screen among the player's movies. Returns null if it is not there, so callers
    // assert on the result first. On success it also sets m_movie, which the helpers below rely
    // on.
    GuiKontor* open(bool storagePage = false)
    {
        // A second call within one test finds the client in the town state already and must not
        // enter it again.
        if (state().currentState() != Client::StateMgr::kTown) {
            goTo(Client::StateMgr::kTown);
        }
        observation().observeTown(town.get());
        office().setOpen(true, storagePage);
        // Opening is only a request until this runs; without it there would be no movie to find
        // below.
        state().processWindowRequests();
        // Drops whatever entering the town and opening the window sent, so that the tests count
        // only the requests they cause themselves.
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen = NGFxGUI::guiCast<GuiKontor>(movie->findElement(NGFxGUI::crc32(GuiKontor::kPath)))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // Delivers what is waiting in both queues. The movie's queue runs first, since its handlers
    // may post to the player, and once more at the end for whatever the player's handlers posted
    // back to the movie.
    void dispatch() const
    {
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // Posts the pressed message in the element's own name instead of simulating the mouse, so no
    // position or hit area is involved. Needs m_movie, hence a successful open() before it.
    void press(NGFxGUI::GuiFocusElement* element) const
    {
        m_movie->queue().post(*Core::makeRef<NGFxGUI::GuiMessage>(element->elementId(), NGFxGUI::GuiMessage::kPressed, element));
        dispatch();
    }
    // Like press() but with a free message kind, for list scrolling and key messages.
    void post(NGFxGUI::GuiFocusElement* element, std::int32_t kind) const
    {
        m_movie->queue().post(*Core::makeRef<NGFxGUI::GuiMessage>(element->elementId(), kind, element));
        dispatch();
    }
    // Announces a change the way the client does, through the player's queue. Tests change the
    // data first and signal afterwards, because the screen reads the data when the signal arrives.
    // The meaning of a depends on the id: a PlayerSignal for Player, for instance.
    void signal(Client::GuiSignalId id, std::int32_t a = 0)
    {
        player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(id, a, -1, 0));
        dispatch();
    }
    // Takes the path of the clip around the text field, not of the field itself. The result is
    // UTF-8, so it compares directly with literals such as "Office in Lübeck".
    std::string text(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }
    // Reads the clip's own flag only: a clip inside a hidden page can still report true. Tests
    // therefore ask for the page clip when they mean the page.
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }
    std::string page(const char* clip) const { return std::string(kDialog) + "." + clip; }

    // Must stay above installedCentral, whose initializer takes its pointer; members are built in
    // the order of their declaration.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    OfficeTexts texts;
    Core::RefPtr<Database::Trader> owner = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Town> home = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::TradeContainer> market = Core::makeRef<Database::TradeContainer>();
    // Rules and world are declared before the simulation that was given them, so they outlive it
    // when the members are destroyed in reverse order.
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Client::Simulation simulation;
    // Office in Visby, kept alive by the owner's list of offices.
    Database::Office* here = nullptr;
    // Movie of the window opened last, owned by the player. It is stale once that movie is closed
    // and purged, until open() sets it again.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(OfficeScreen, TheDepotOpensOnTheStorePageAnyOtherCallerOnThePicture)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentPage(), GuiKontor::kPicture);
    EXPECT_TRUE(visible(page("illu")));
    EXPECT_FALSE(visible(page("store")));
    EXPECT_EQ(text(page("bg.headline")), "Trading office");
    office().setOpen(false);
    state().processWindowRequests();
    // The old movie has to be gone before the second open(), which returns the first GuiKontor it
    // meets among the player's movies.
    player->purgeClosedMovies();

    screen = open(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentPage(), GuiKontor::kStore);
    EXPECT_TRUE(visible(page("store")));
    EXPECT_FALSE(visible(page("illu")));
    EXPECT_TRUE(screen->pageButton(GuiKontor::kStore)->isChecked());

    // Leaving by a tab must undo both marks of the old page, its visible clip and its checked
    // button. The goods headline shows that the new page was also filled for the shown town.
    press(screen->pageButton(GuiKontor::kGoods));
    EXPECT_EQ(screen->currentPage(), GuiKontor::kGoods);
    EXPECT_FALSE(visible(page("store")));
    EXPECT_FALSE(screen->pageButton(GuiKontor::kStore)->isChecked());
    EXPECT_EQ(text(page("goods.info.headline")), "Goods in Visby");
}

TEST_F(OfficeScreen, TheNextTownButtonGoesBackWithShiftAndStaysWithASingleOfficeTown)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    // With one office town the switch comes round to Visby again. The headline keeps the
    // building's name, because the town title is set only by a real change of town.
    press(screen->nextTownButton());
    EXPECT_EQ(office().shownTown(), town.get()) << "one office town";
    EXPECT_EQ(text(page("bg.headline")), "Trading office") << "the title stays until a switch";

    // Added behind the open window without a signal: the next press has to look up the office
    // towns afresh to find Lübeck.
    officeIn(home.get());
    press(screen->nextTownButton());
    EXPECT_EQ(office().shownTown(), home.get());
    EXPECT_EQ(text(page("bg.headline")), "Office in Lübeck");
    // A message of kind 0 must leave the shown town alone; the press below starts from Lübeck.
    post(screen->nextTownButton(), 0); // nothing
    // The shift key reaches the screen as a key message of its own clip, which is looked up by
    // path here. No key-up follows, so shift still counts as held during the next press.
    post(NGFxGUI::guiCast<NGFxGUI::GuiFocusElement>(m_movie->findElement(NGFxGUI::crc32(
             (std::string(kDialog) + ".button_shift").c_str()))),
         NGFxGUI::GuiMessage::kActionKeyDown);
    EXPECT_TRUE(screen->shiftHeld());
    press(screen->nextTownButton());
    EXPECT_EQ(office().shownTown(), town.get()) << "shift goes to the previous office town";
}

TEST_F(OfficeScreen, TheMoveButtonIsDisabledInTheHomeTown)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->pageButton(GuiKontor::kPrivate));
    EXPECT_TRUE(screen->moveButton()->isEnabled()) << "Visby is not the home town";
    // Changing the trader alone does not touch the open page. The button follows only when the
    // relocation signal makes the screen read the home town again.
    owner->homeTown = town;
    signal(Client::GuiSignalId::Player, Client::PlayerSignal::kRelocated);
    EXPECT_FALSE(screen->moveButton()->isEnabled()) << "moved home: the private page is filled again";
}

// Marriage and children are independent values of the family block, so each is set without the
// other, and then neither. The marriage decides the opening words and the picture, the children
// only whether their heading is added.
TEST_F(OfficeScreen, TheFamilyBlockShowsChildrenWithOrWithoutAMarriage)
{
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    Database::FamilyBlock& family = owner->playerData->family();
    struct Case {
        const char* name;
        std::uint32_t married;
        std::uint32_t child;
        const char* starts;
        bool children;
    };
    const Case cases[] = {
        {"married, no children", 256 * 40, 0, "married to", false},
        {"children, not married", 0, 256 * 400, "single", true},
        {"neither", 0, 0, "single", false},
    };
    for (const Case& c : cases) {
        // For this page only zero or not zero matters in the marriage value; zero means single.
        family.value = c.married;
        family.childValues = {c.child, 0, 0, 0};
        // The block is changed without a signal, so the test leaves the private page and returns
        // to it to have it filled from the new values.
        press(screen->pageButton(GuiKontor::kResult));
        press(screen->pageButton(GuiKontor::kPrivate));
        const std::string shown = text(page("privat.ehe.text_info"));
        // rfind from position 0 matches only at the very start, so this is a prefix check. The
        // rest of the text may hold a name or the children.
        EXPECT_EQ(shown.rfind(c.starts, 0), 0u) << c.name << ": " << shown;
        EXPECT_EQ(shown.find("children:") != std::string::npos, c.children) << c.name << ": " << shown;
        EXPECT_EQ(visible(page("privat.ehe.pic")), c.married != 0) << c.name;
    }
}

// Good 7 is produced from good 4, while good 0 is only stored. Each kind of row then shows
// different fields: good 0 neither flow, good 4 a consumption, good 7 a production.
TEST_F(OfficeScreen, AGoodWithoutConsumptionShowsABlankAndHidesItsFrame)
{
    auto& trade = rules->tradeSystem;
    // Two workers making 40 each give 80 units, and at 10 units a barrel the production field of
    // good 7 reads 8. The raw amount set below makes good 4 lose the same 8 barrels.
    trade.barrelSize = 10;
    trade.productionPerWorker[7] = 40;
    // 20 is one past the last good, 19, and marks a slot without a good, here and in slotGood
    // below.
    trade.rawGoods[7] = {4, 20, 20, 20};
    trade.rawAmounts[7] = {64, 0, 0, 0};
    here->settings.slotGood = {7, 20, 20, 20, 20};
    here->settings.workerMax[0] = 2;
    here->settings.worker[0] = 2;
    here->storage->setGoods(0, 12, 1.0f);
    GuiKontor* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->pageButton(GuiKontor::kGoods));
    // The returned prefix ends in a dot, so a field's name can be added directly. The number in
    // the row's clip name is the good.
    const auto row = [&](int good) {
        return std::string(kDialog) + ".goods.goodlist.list_item_" + std::to_string(good) + ".button_set.";
    };
    EXPECT_EQ(text(row(0) + "mctext"), "12");
    // The field holds one space, not an empty string. Frame 1 belongs to the consumption and frame
    // 2 to the production, and each is hidden along with its number.
    EXPECT_EQ(text(row(0) + "text_consumption"), " ");
    EXPECT_FALSE(visible(row(0) + "frame_text_1"));
    EXPECT_EQ(text(row(4) + "text_consumption"), "8");
    EXPECT_TRUE(visible(row(4) + "frame_text_1"));
    EXPECT_EQ(text(row(7) + "text_production"), "8");
    EXPECT_TRUE(visible(row(7) + "frame_text_2"));

    // The page is already open and filled, so the new stock can reach the row only through the
    // signal that follows.
    here->storage->setGoods(0, 30, 1.0f);
    signal(Client::GuiSignalId::OfficeStorage);
    EXPECT_EQ(text(row(0) + "mctext"), "30") << "the storage signal refreshes the shown goods page";
}

// The list reports scrolling past its ends: before the first raises the number of guards by one,
// after the last lowers it by one. At 5 and at 0 the step would leave the range, and no request
// may go out.
TEST_F(OfficeScreen, TheGuardListStaysWithinNoneAndTheLimit)
{
    GuiKontor* screen = open(true);
    ASSERT_NE(screen, nullptr);
    struct Case {
        std::uint8_t guards;
        std::int32_t kind;
        std::vector<int> sent;
    };
    const Case cases[] = {
        {0, NGFxGUI::GuiMessage::kAfterLast, {}},  {0, NGFxGUI::GuiMessage::kBeforeFirst, {1}},
        {5, NGFxGUI::GuiMessage::kBeforeFirst, {}}, {5, NGFxGUI::GuiMessage::kAfterLast, {4}},
    };
    for (const Case& c : cases) {
        // Set directly, since no server answers the requests here. The screen must take the
        // current number from the settings at each message, not from what it sent before.
        here->settings.byteA = c.guards;
        sendQueue.clear();
        post(screen->guardList(), c.kind);
        std::vector<int> sent;
        for (const auto* request : queued<Client::ActionPlayerOfficeGuards>()) {
            // The request carries the new total, not the step: from 0 guards it says 1, from 5 it
            // says 4.
            sent.push_back(request->payload().guards);
        }
        EXPECT_EQ(sent, c.sent) << int(c.guards) << " guards, kind " << c.kind;
    }
}

// Starts without a keeper, like its base. Tests that need one call hire() before
// openAdministrator(), so that the page is filled with him at once.
class AdministratorPage : public OfficeScreen {
protected:
    GuiKontor* openAdministrator()
    {
        GuiKontor* screen = open();
        if (screen != nullptr) {
            press(screen->pageButton(GuiKontor::kAdministrator));
        }
        return screen;
    }
    // Gives null for an index past the end. The tests use the result directly, so they check the
    // item count first.
    NGFxGUI::KontorAdminListItem* item(GuiKontor& screen, std::int32_t index) const
    {
        NGFxGUI::GuiListItem* each = screen.administratorList()->itemAt(index);
        return each != nullptr ? static_cast<NGFxGUI::KontorAdminListItem*>(
                                     each->cast(NGFxGUI::KontorAdminListItem::kTypeId))
                               : nullptr;
    }
    // Lists the goods of the picker in the order of its cells, which are the goods without an
    // active order on the current side.
    std::vector<int> pickerGoods(GuiKontor& screen) const
    {
        std::vector<int> goods;
        for (std::int32_t i = 0; i < screen.picker()->itemCount(); ++i) {
            goods.push_back(screen.picker()->itemAt(i)->id);
        }
        return goods;
    }
};

TEST_F(AdministratorPage, TheModeButtonHiresThenSwitchesBetweenSellingAndBuying)
{
    GuiKontor* screen = openAdministrator();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->administratorMode(), GuiKontor::kNoAdministrator);
    EXPECT_FALSE(visible(page("verwalter.goodlist")));
    // Without a keeper the mode button hires. It only sends the request; the page waits for the
    // answer, which hire() and the signal play below.
    press(screen->modeButton());
    EXPECT_EQ(queued<Client::ActionStoreKeeperCreate>().size(), 1u);
    EXPECT_EQ(screen->administratorMode(), GuiKontor::kNoAdministrator) << "nothing changes until the answer";

    hire();
    signal(Client::GuiSignalId::StoreKeeper, 1);
    EXPECT_EQ(screen->administratorMode(), GuiKontor::kSellMode) << "the answer comes: selling first";
    EXPECT_TRUE(visible(page("verwalter.goodlist")));
    press(screen->modeButton());
    EXPECT_EQ(screen->administratorMode(), GuiKontor::kBuyMode);
    press(screen->modeButton());
    EXPECT_EQ(screen->administratorMode(), GuiKontor::kSellMode);
    // The queue was not cleared in between, so still one request means that the two later presses
    // switched the mode and hired nobody.
    EXPECT_EQ(queued<Client::ActionStoreKeeperCreate>().size(), 1u);
}

TEST_F(AdministratorPage, TwentyActiveGoodsLeaveNoAddRowAndAnEmptyPicker)
{
    Database::StoreKeeper* keeper = hire();
    // A positive price makes an order active. The first pair, price1 and amount1, is the one shown
    // in selling mode, which is the mode the page starts in.
    for (std::uint32_t good = 0; good < 20; ++good) {
        keeper->order(good).price1 = 1.0f;
        keeper->order(good).amount1 = 5;
    }
    GuiKontor* screen = openAdministrator();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->administratorList()->itemCount(), 20);
    EXPECT_NE(item(*screen, 19)->good, NGFxGUI::KontorAdminListItem::kAddRow);
    EXPECT_TRUE(pickerGoods(*screen).empty());

    keeper->order(3).price1 = -1.0f; // the removal's answer
    signal(Client::GuiSignalId::StoreKeeper);
    // Twenty goods without an add row and nineteen with one give the same count, so the count
    // alone proves nothing; the last row's good tells the two apart.
    EXPECT_EQ(screen->administratorList()->itemCount(), 20) << "nineteen goods and the add row";
    EXPECT_EQ(item(*screen, 19)->good, NGFxGUI::KontorAdminListItem::kAddRow);
    EXPECT_EQ(pickerGoods(*screen), std::vector<int>{3}) << "the removed good's cell is back";
}

TEST_F(AdministratorPage, RowsSendTheirLocksRemovalsAndPricesWithinTheControlsRange)
{
    Database::StoreKeeper* keeper = hire();
    keeper->order(kCheapGood).price1 = 1.2f; // 18 gold
    keeper->order(kCheapGood).amount1 = 40;
    GuiKontor* screen = openAdministrator();
    ASSERT_NE(screen, nullptr);
    NGFxGUI::KontorAdminListElement* row = screen->administratorRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->good, static_cast<std::int32_t>(kCheapGood));
    // From a base price of 15 the range starts at nine tenths, 13.5 cut to 13, and ends at double,
    // 30. The order's factor of 1.2 lies inside it as 18.
    EXPECT_EQ(row->priceControl()->minimum(), 13);
    EXPECT_EQ(row->priceControl()->maximum(), 30);
    EXPECT_EQ(row->priceControl()->value(), 18);
    EXPECT_EQ(row->amountControl()->maximum(), 400) << "the storage's capacity";
    EXPECT_EQ(row->amountControl()->value(), 40);

    // Each press asks for the opposite of the lock stored with the keeper. Nothing answers here,
    // so the stored state stays off and both requests say on.
    press(row->lockButton());
    press(row->lockButton());
    const auto locks = queued<Client::ActionStoreKeeperLock>();
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_TRUE(locks[0]->payload().on);
    EXPECT_TRUE(locks[1]->payload().on) << "before the answer the same state again";
    EXPECT_TRUE(locks[0]->payload().side) << "the sell side";

    // Sets the value as a user's change, with its notification, which dispatch() then delivers.
    // The request carries both values of the row: the untouched amount of 40 and the price turned
    // back into a factor, 25 / 15.
    row->priceControl()->setValueNotify(25);
    dispatch();
    const auto updates = queued<Client::ActionStoreKeeperUpdateGoods>();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->payload().amount, 40);
    EXPECT_FLOAT_EQ(updates[0]->payload().price, 25.0f / 15.0f);

    // On a row with a good this button removes the order; on the add row further down the same
    // button opens the picker.
    press(row->goodButton());
    const auto removals = queued<Client::ActionStoreKeeperActivateGoods>();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_FALSE(removals[0]->payload().activate);
    EXPECT_EQ(removals[0]->payload().good, kCheapGood);

    // The add row opens the picker; a cell activates its good and closes it.
    NGFxGUI::KontorAdminListElement* add = screen->administratorRow(1);
    ASSERT_NE(add, nullptr);
    // The add row has no order yet, so there is no amount to set.
    EXPECT_FALSE(add->amountControl()->isVisible());
    press(add->goodButton());
    EXPECT_TRUE(screen->pickerShown());
    // Only good 2 is taken, so the first cell of the picker is good 0.
    press(screen->picker()->rowElement(0));
    EXPECT_FALSE(screen->pickerShown());
    const auto activations = queued<Client::ActionStoreKeeperActivateGoods>();
    // The removal from above is still in the queue; the activation is the second entry.
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_TRUE(activations[1]->payload().activate);
    EXPECT_EQ(activations[1]->payload().good, 0);
}

TEST_F(AdministratorPage, PasteStaysDisabledUntilACopyWasMade)
{
    hire();
    GuiKontor* screen = openAdministrator();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->copyButton()->isVisible());
    EXPECT_FALSE(screen->pasteButton()->isEnabled());
    // The message is posted even though the button is disabled, and still no paste request may
    // follow.
    press(screen->pasteButton());
    EXPECT_TRUE(queued<Client::ActionStoreKeeperPaste>().empty());
    press(screen->copyButton());
    // Copying takes effect within the screen at once: no signal or answer is needed before paste
    // is enabled.
    EXPECT_TRUE(screen->pasteButton()->isEnabled());
    press(screen->pasteButton());
    EXPECT_EQ(queued<Client::ActionStoreKeeperPaste>().size(), 1u);
}

// ---- the bundled movie

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiKontor.swf"); }

bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiKontor>(text, GuiKontor::kPath, owner);
}

TEST(KontorMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    // The intact movie has to bind first. Otherwise the failures expected from the altered ones
    // would say nothing about the clip each of them lacks.
    EXPECT_TRUE(initOver(movie, &proxies));
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_exit\"", "name=\"button_next_town\"", "name=\"button_move\"", "name=\"chart_8\"",
            "name=\"listfield\"", "name=\"text_value_06\"", "name=\"button_paste\"", "name=\"text_minmax\"",
            "name=\"warenliste\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

TEST(KontorMovie, ThePanelsButtonsLieOnTheStageAndOnScreenApart)
{
    // Each group names a common path and the clips below it. In the first group the clips of the
    // single pages stand in a list of their own, apart from the buttons around the pages.
    ScreenTest::expectMovieLayout(
        {"GuiKontor.swf", GuiKontor::kPath, &ScreenTest::screenOf<GuiKontor>,
         {
             {"dialog.",
              {"bg.button_exit", "bg.button_info", "bg.buttons_oben.button_0", "bg.buttons_oben.button_1",
               "button_next_town"},
              {"privat.button_move", "result.button_fire", "result.einnahmen_ausgaben.chart_8",
               "goods.goodlist.list_item_10", "verwalter.goodlist.list_item_8", "store.wachpersonal.text_value_03"}},
             {"dialog.bg.buttons_unten.", {"button_0", "button_1", "button_2"}},
             {"dialog.verwalter.", {"button_mode", "button_copy", "button_paste"}},
             {"dialog.store.wachpersonal.listfield.", {"control_scrollleft", "control_listitem", "control_scrollright"}},
             {"dialog.verwalter.goodlist.list_item_0.button_set.", {"menge", "preis", "button_lock", "ware"}},
         }});
}

TEST(KontorTexts, TheOfficesTextIdsStandInBothLocaleTables)
{
    // Ids are matched letter by letter, so odd spellings such as STOREKEEEPER must stay as they
    // are. The administrator's page shares its titles and buttons with the guildhall, hence the
    // GUILDHALL ids.
    const char* ids[] = {
        "ID_GUI_BUILDING_28", "ID_GUI_OFFICE_TITLE_TOWN", "ID_GUI_OFFICE_PRIVATE", "ID_GUI_OFFICE_RESULT",
        "ID_GUI_OFFICE_STORE", "ID_GUI_OFFICE_GOODS", "ID_GUI_OFFICE_ADMIN", "ID_GUI_OFFICE_PRIVATE_INFO_TEXT",
        "ID_GUI_OFFICE_PRIVATE_TITLE", "ID_GUI_OFFICE_PRIVATE_FAMILY", "ID_GUI_OFFICE_PRIVATE_HOMETOWN",
        "ID_GUI_OFFICE_PRIVATE_HOMETOWN_TEXT", "ID_GUI_OFFICE_PRIVATE_MARRIED", "ID_GUI_OFFICE_PRIVATE_NOT_MARRIED",
        "ID_GUI_OFFICE_PRIVATE_CHILDREN", "ID_GUI_OFFICE_PRIVATE_CHILDREN_TEXT", "ID_GUI_OFFICE_PRIVATE_MOVE_BUTTON",
        "ID_GUI_OFFICE_RESULT_FINANCIAL_TITLE", "ID_GUI_OFFICE_RESULT_FINANCIAL_RENTAL_INCOME",
        "ID_GUI_OFFICE_RESULT_FINANCIAL_LABOR_COST", "ID_GUI_OFFICE_RESULT_FINANCIAL_TAX",
        "ID_GUI_OFFICE_RESULT_FINANCIAL_OFFICE", "ID_GUI_OFFICE_RESULT_FINANCIAL_STORAGE",
        "ID_GUI_OFFICE_RESULT_FINANCIAL_SECURITY", "ID_GUI_OFFICE_RESULT_FINANCIAL_SONST",
        "ID_GUI_OFFICE_RESULT_FINANCIAL_SUM", "ID_GUI_OFFICE_RESULT_BUILDINGS",
        "ID_GUI_OFFICE_RESULT_BUILDINGS_FACTORY", "ID_GUI_OFFICE_RESULT_BUILDINGS_HOUSING",
        "ID_GUI_OFFICE_RESULT_BUILDINGS_STORAGE", "ID_GUI_OFFICE_RESULT_BUILDINGS_WORKER",
        "ID_GUI_OFFICE_RESULT_BUILDINGS_RENTER", "ID_GUI_OFFICE_RESULT_BUILDINGS_SECURITY",
        "ID_GUI_OFFICE_RESULT_FIRE_BUTTON", "ID_GUI_OFFICE_STORE_STORAGE", "ID_GUI_OFFICE_COSTS",
        "ID_GUI_OFFICE_STORE_STORAGE_OWN", "ID_GUI_OFFICE_STORE_STORAGE_NEEDED", "ID_GUI_OFFICE_STORE_STORAGE_ADDED",
        "ID_GUI_OFFICE_STORE_SECURITY", "ID_GUI_OFFICE_STORE_SECURITY_NUM", "ID_GUI_OFFICE_STORE_SECURITY_LEVEL",
        "ID_GUI_OFFICE_STORE_SECURITY_LEVEL_0", "ID_GUI_OFFICE_STORE_SECURITY_LEVEL_1",
        "ID_GUI_OFFICE_STORE_SECURITY_LEVEL_2", "ID_DASH", "ID_GUI_OFFICE_GOODS_TITLE",
        "ID_GUI_GUILDHALL_GOODSLIST_TEXT", "ID_GUI_GUILDHALL_ADMIN_TITLE_NO", "ID_GUI_GUILDHALL_ADMIN_TEXT_NO",
        "ID_GUI_GUILDHALL_ADMIN_BUTTON_NO", "ID_GUI_GUILDHALL_ADMIN_TITLE_BUY", "ID_GUI_GUILDHALL_ADMIN_TITLE_SELL",
        "ID_GUI_GUILDHALL_ADMIN_BUTTON_MODE", "ID_GUI_ACTIVATE_ROUTE_MAX", "ID_GUI_ACTIVATE_ROUTE_MIN",
        "ID_GUI_INFO_OFFICE", "ID_GUI_INFO_OFFICE_FAMILY", "ID_GUI_INFO_OFFICE_ADMIN_BUY",
        "ID_GUI_INFO_OFFICE_ADMIN_SELL", "ID_GUI_TTB_CLOSE", "ID_GUI_TTB_OFFICE_ADMIN_COPY",
        "ID_GUI_TTB_OFFICE_ADMIN_PASTE", "ID_GUI_TTB_STOREKEEEPER_SAVE", "ID_GUI_TTD_ADD_GOOD",
        "ID_GUI_TTD_GOODS_WITH_BASEPRICE", "ID_GUI_TTD_CALENDAR_30", "ID_GUI_TTD_CALENDAR_10",
        "ID_GUI_TTD_BARRELS_OFFICE", "ID_GUI_TTD_BARREL_OFFICE_MINUS", "ID_GUI_TTD_BARREL_OFFICE_PLUS",
        "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_BUY", "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_SELL",
        "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_BUY", "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_SELL",
        "ID_GUI_OFFICE_RELOCATION_TITLE", "ID_GUI_OFFICE_RELOCATION_INVALID", "ID_GUI_OFFICE_RELOCATION_CHECK",
        "ID_GUI_OFFICE_RELOCATION_CHECK_BUTTON", "ID_GUI_OFFICE_RELOCATION_RESPONSE", "ID_GUI_OK", "ID_GUI_CANCEL",
        "ID_GUI_NUM_PLAYER_GOLD", "ID_GUI_MONTH_SHORT_00", "ID_GUI_MONTH_SHORT_11"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace

namespace {

// Compares the key ids compiled into the screen with the names in the controls file, turning each
// name into an id with the function of ControlConfig.
TEST(KontorControls, EveryKeyTheScreenMapsIsBoundByTheControlsFile)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/controldefaults.xml");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. A file that cannot be opened gives an empty string, which the next line
    // catches.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    std::vector<std::uint32_t> bound;
    const std::string tag = "<control name=\"";
    // A plain text scan, not an XML parse: the name runs from the end of the tag text to the next
    // quote. It depends on name being the first attribute, after exactly one space.
    for (std::size_t at = file.find(tag); at != std::string::npos; at = file.find(tag, at + 1)) {
        const std::size_t start = at + tag.size();
        bound.push_back(Client::ControlConfig::controlIdFromName(file.substr(start, file.find('"', start) - start)));
    }
    for (const std::int32_t key : {GuiKontor::kCloseKey, GuiKontor::kExitKey, GuiKontor::kNextTownKey}) {
        // The key constants are signed and the ids unsigned, so the constant is converted before
        // the comparison.
        EXPECT_NE(std::find(bound.begin(), bound.end(), static_cast<std::uint32_t>(key)), bound.end())
            << std::hex << key;
    }
}

} // namespace

namespace {

TEST(KontorAdminRows, ThePriceControlRunsFromNineTenthsToTwiceTheBasePrice)
{
    struct Case {
        std::int32_t base;
        std::int32_t lowest;
        std::int32_t highest;
    };
    // Nine tenths are cut, not rounded: 15 gives 13.5 and so 13, 19 gives 17.1 and so 17. A base
    // price of 1 gives 0.9, so its range starts at 0. The upper end is exactly double.
    for (const Case& c : {Case{15, 13, 30}, Case{10, 9, 20}, Case{100, 90, 200}, Case{1, 0, 2}, Case{19, 17, 38}}) {
        EXPECT_EQ(NGFxGUI::KontorAdminListItem::lowestPrice(c.base), c.lowest) << c.base;
        EXPECT_EQ(NGFxGUI::KontorAdminListItem::highestPrice(c.base), c.highest) << c.base;
    }
}

} // namespace
