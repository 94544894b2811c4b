/*
 * Supplies the trading-office window with its figures and turns the player's choices there into
 * actions pushed on the send queue. The office pages go through office(), which looks up the local
 * player's office in m_shownTown anew on each call, so they report false or zero while no town is
 * shown or the player has no office in it. setOpen takes the shown town from the observed one,
 * switchOfficeTown moves it through the player's office towns, and closing clears it. The database
 * is only read here: hiring, limits, locks, guards and the move home are requested through the
 * queue, so the getters go on showing the old values until the database itself changes. The
 * administrator's buy and sell methods are pairs that share one implementation with a side
 * argument.
 */
#include "client/Ui/UiProxyOffice.h"

#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionStoreKeeper.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiBuildingInterior.h"
#include "client/Ui/UiProxySet.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Names/NameMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Client {

namespace {

// The side picks the matching half of an order entry and a lock mask: buying uses price0, amount0
// and keepMaskA, selling uses price1, amount1 and keepMaskB. The actions take it as a flag that is
// true for selling.
constexpr std::uint32_t kBuySide = 0;
constexpr std::uint32_t kSellSide = 1;
// The page's categories after the administrator's are the balance's categories 4 to 6.
constexpr std::uint32_t kAdministratorCategory = 4;
// Rows 0 to 3 are the balance's own categories 0 to 3, row 4 is the administrator, and rows 5 to 7
// are the balance's 4 to 6. With two periods each they fill the first sixteen values of the result
// record, which is why its sums start at 16.
constexpr std::uint32_t kDisplayCategories = 8;
// The states of a good on the production page. A good that the office neither makes nor uses gets
// none of them and keeps the record's default.
constexpr std::uint32_t kStateYellow = 1;
constexpr std::uint32_t kStateRed = 2;
constexpr std::uint32_t kStateNormal = 3;
// A world without a level of its own prices as the highest.
constexpr std::uint32_t kDefaultPriceLevel = 2;

// The pattern must take exactly one number. snprintf cuts the key at 47 characters, so a longer
// pattern would silently name another text. "ID_GUI_TOWN_%02d" with 7 gives "ID_GUI_TOWN_07".
Core::WideString textOfKey(const char* pattern, unsigned number)
{
    char key[48];
    std::snprintf(key, sizeof key, pattern, number);
    return Core::fromTextId(key);
}

Database::GameDate dateOf(std::uint32_t step)
{
    Database::GameDate date;
    date.fromStep(step);
    return date;
}

Shared::NameMgr::Seed seedOf(const Database::ByteTriple& triple)
{
    return {triple.bytes[0], triple.bytes[1], triple.bytes[2]};
}

// A woman's first name: "ID_NAME_PRENAME_FEMALE_%u" of the first name byte; empty without names.
Core::WideString femaleFirstName(const Shared::NameMgr* names, const Shared::NameMgr::Seed& seed)
{
    return names != nullptr ? textOfKey("ID_NAME_PRENAME_FEMALE_%u", seed[0]) : Core::WideString();
}

// Men's names are built by firstNameText, women's come straight from a text key. For a woman only
// the first of the three bytes counts, so two women with the same first byte share a name.
Core::WideString personName(const Shared::NameMgr* names, const Database::ByteTriple& bytes, bool male)
{
    Core::WideString text;
    if (male) {
        firstNameText(names, seedOf(bytes), text);
    } else {
        text = femaleFirstName(names, seedOf(bytes));
    }
    return text;
}

// The stored price is a factor on the good's base price, not an amount of gold; getGood turns it
// into gold through scaledBasePrice, and limitFactor goes the other way.
float entryPrice(const Database::OrderEntry& entry, std::uint32_t side)
{
    return side == kBuySide ? entry.price0 : entry.price1;
}
std::int32_t entryAmount(const Database::OrderEntry& entry, std::uint32_t side)
{
    return side == kBuySide ? entry.amount0 : entry.amount1;
}
// Bit n of the mask belongs to good n, so good 3 is tested with 1 << 3 = 8.
std::uint32_t lockMask(const Database::StoreKeeper& keeper, std::uint32_t side)
{
    return side == kBuySide ? keeper.keepMaskA() : keeper.keepMaskB();
}

// The office's storage buildings that stand finished.
std::int32_t finishedStorageBuildings(const Database::Office& office)
{
    std::int32_t count = 0;
    for (const auto& building : office.buildings) {
        // The list can hold empty entries, and a building that still has a construction is not
        // finished.
        if (building && building->type == Database::BuildingType::kTraderDepot && !building->construction) {
            ++count;
        }
    }
    return count;
}

// Counts buildings under construction too, unlike finishedStorageBuildings. The test is a plain
// function pointer, so a lambda passed here cannot capture anything.
std::int32_t countBuildings(const Database::Office& office, bool (*matches)(std::uint8_t))
{
    std::int32_t count = 0;
    for (const auto& building : office.buildings) {
        if (building && matches(building->type)) {
            ++count;
        }
    }
    return count;
}

// The world's price level: bits 1 and 2 of its flag word; 2 without a world.
std::uint32_t priceLevel(const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    return world != nullptr ? world->difficulty() : kDefaultPriceLevel;
}

} // namespace

UiProxyOffice::~UiProxyOffice() = default;

// Clears the window state directly instead of closing through setOpen, so no window request is
// sent for the old client. The copied administrator settings are left as they are.
void UiProxyOffice::setClient(ClientData* client)
{
    m_client = client;
    m_open = false;
    m_storagePage = false;
    m_shownTown = nullptr;
    m_insideLoop.reset();
}

// Null until there is a client with a simulation, so each caller has to test the result; most fall
// back to 0 for wages and prices.
const Shared::DataMgr* UiProxyOffice::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

Database::Trader* UiProxyOffice::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// The result depends on m_shownTown and is not stored, so a pointer taken before a town switch or
// a close no longer stands for the shown office. A non-null result also proves that there is a
// player and a shown town, which the callers below rely on.
Database::Office* UiProxyOffice::office() const
{
    Database::Trader* own = player();
    return own != nullptr && m_shownTown ? own->findOffice(m_shownTown.get()) : nullptr;
}

Database::StoreKeeper* UiProxyOffice::storeKeeper() const
{
    Database::Office* shown = office();
    return shown != nullptr ? shown->storeKeeper.get() : nullptr;
}

// ---- opening and closing

void UiProxyOffice::setOpen(bool open, bool storagePage)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // Asking for the state the window already has does nothing, so the interior sound is not
    // entered or left twice.
    if (states == nullptr || open == m_open) {
        return;
    }
    Sound* sound = m_client->getSound();
    if (open) {
        Database::Trader* own = player();
        Database::Town* current = states->observation().town();
        // Opening needs an office of the player in the observed town; without one the window is
        // not even requested.
        if (own == nullptr || current == nullptr || own->findOffice(current) == nullptr) {
            return;
        }
        // The state manager can refuse. The members change only after it has agreed, so m_open
        // does not claim a window that was turned down; closing below keeps the same order.
        if (!states->requestWindow(kWindow, true)) {
            return;
        }
        m_storagePage = storagePage;
        m_open = true;
        // From here on the window follows its own town: switchOfficeTown changes only this member
        // and not the observed town.
        m_shownTown = current;
        m_insideLoop = enterInteriorSound(sound, kInsideLoop, InteriorDimming::Machines);
        return;
    }
    if (!states->requestWindow(kWindow, false)) {
        return;
    }
    m_open = false;
    m_storagePage = false;
    m_shownTown = nullptr;
    // The loop has to be handed over before the reset, as the pointer would be null afterwards.
    // The dimming kind must be the one used on entering.
    leaveInteriorSound(sound, m_insideLoop.get(), InteriorDimming::Machines);
    m_insideLoop.reset();
}

// ---- the pages' records

bool UiProxyOffice::getPrivateInfo(OfficePrivateInfo& info) const
{
    const Database::Office* shown = office();
    const Database::Trader* own = player();
    // This is the only failure. An office whose owner has no player data still returns true
    // further down, with just the date and the home town filled in and the family fields as the
    // caller left them.
    if (shown == nullptr) {
        return false;
    }
    const Database::World* world = m_shownTown->getWorld();
    // The date is the balance's start value when there is a balance, otherwise the current world
    // time. With neither, the caller's date stays.
    if (shown->balance) {
        info.officeDate = dateOf(shown->balance->startValue());
    } else if (world != nullptr) {
        info.officeDate = dateOf(world->worldTime());
    }
    info.homeElsewhere = own->homeTown.get() != m_shownTown.get() || !own->homeTown;
    info.homeTownName = Core::WideString();
    if (own->homeTown) {
        info.homeTownName = textOfKey("ID_GUI_TOWN_%02d", own->homeTown->index);
    }
    const Database::PlayerData* data = own->playerData.get();
    if (data == nullptr) {
        return true;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    const Database::FamilyBlock& family = data->family();
    // One value serves twice: 0 means unmarried, anything else is the time step of the wedding.
    // The marriage date is converted in both cases, so it means something only while married is
    // set.
    info.married = family.value != 0;
    info.marriageDate = dateOf(family.value);
    info.spouseIsHusband = family.further != 0;
    // The portraits: eight husbands, sixteen wives.
    info.spousePicture = static_cast<std::uint8_t>(family.triple.bytes[0] % (info.spouseIsHusband ? 8 : 16));
    info.spouseName = info.married ? personName(names, family.triple, info.spouseIsHusband) : Core::WideString();
    info.childCount = 0;
    for (std::uint32_t child = 0; child < Database::FamilyBlock::kChildSlots; ++child) {
        // The first empty slot ends the list, so children must be stored without gaps. Dates and
        // names from childCount onwards are not written and may be left from an earlier call.
        if (family.childValues[child] == 0) {
            break;
        }
        info.childDates[child] = dateOf(family.childValues[child]);
        info.childNames[child] = personName(names, family.childAttributes[child], family.childFlag(child));
        ++info.childCount;
    }
    return true;
}

bool UiProxyOffice::getResultInfo(OfficeResultInfo& info) const
{
    const Database::Office* shown = office();
    const Shared::DataMgr* data = rules();
    if (shown == nullptr || !shown->storage || !shown->balance) {
        return false;
    }
    // Display category c puts its total at 2c and its recent value at 2c + 1; 16 and 17 hold the
    // sums of these two columns, and 18 to 23 hold the counts of buildings, people and guards.
    info.fill(0);
    const Database::OfficeBalance& balance = *shown->balance;
    const std::int32_t wage = data != nullptr ? data->tradeSystem.administratorWage : 0;
    for (std::uint32_t category = 0; category < kDisplayCategories; ++category) {
        for (std::uint32_t period = 0; period < 2; ++period) {
            std::int32_t value = 0;
            // The administrator's cost is worked out and not read from the balance: the byte kept
            // for the period times the wage, negative because it is an expense. A byte of 12 and a
            // wage of 50 give -600; without rules the wage is 0.
            if (category == kAdministratorCategory) {
                value = -(static_cast<std::int32_t>(balance.bytePair()[period]) * wage);
            } else {
                // The balance has no category for the administrator, so the rows after his are
                // shifted by one: row 5 reads category 4 and row 7 reads category 6.
                const std::uint32_t source = category < kAdministratorCategory ? category : category - 1;
                value = balance.category(source)[period == 0 ? Database::OfficeBalance::kTotalSum
                                                             : Database::OfficeBalance::kRecentSum];
            }
            info[2 * category + period] = value;
            // The administrator's row is added as well, so the sums match the rows shown above
            // them.
            info[16 + period] += value;
        }
    }
    // This relies on the order of the building types: every type numbered below the market stand
    // is counted. A type inserted before it would change the figure.
    info[18] = countBuildings(*shown, [](std::uint8_t type) { return type < Database::BuildingType::kTownMarketStand; });
    info[19] = countBuildings(*shown, [](std::uint8_t type) { return type == Database::BuildingType::kTraderHousing; });
    info[20] = countBuildings(*shown, [](std::uint8_t type) { return type == Database::BuildingType::kTraderDepot; });
    std::uint32_t workers = 0;
    for (const std::uint16_t count : shown->settings.worker) {
        workers += count;
    }
    info[21] = static_cast<std::int32_t>(workers);
    info[22] = static_cast<std::int32_t>(shown->settings.renters.sum());
    info[23] = Shared::DbAccess::TownValues::guards(*shown);
    return true;
}

// The division rounds down, so a town with fewer than kCitizensPerGuard citizens allows no guard,
// and kMostGuards caps large towns. Without a shown town or its market the limit is 0.
std::int32_t UiProxyOffice::guardLimit() const
{
    const Database::TradeContainer* market = m_shownTown ? m_shownTown->market() : nullptr;
    if (market == nullptr) {
        return 0;
    }
    const std::uint32_t citizens = Shared::DbAccess::TownValues::citizens(*market);
    return static_cast<std::int32_t>(std::min<std::uint32_t>(citizens / kCitizensPerGuard, kMostGuards));
}

bool UiProxyOffice::getStoreInfo(OfficeStoreInfo& info) const
{
    const Database::Office* shown = office();
    const Shared::DataMgr* data = rules();
    if (shown == nullptr || !shown->storage) {
        return false;
    }
    const Database::LimitedContainer& storage = *shown->storage;
    // The level is two bits wide and could be 3, while the rent is looked up here for levels 0 to
    // 2 only; the clamp keeps the index in that range.
    const std::uint32_t level = std::min<std::uint32_t>(priceLevel(*m_shownTown), 2);
    const float unitRent = data != nullptr ? data->tradeSystem.storageRent[level] : 0.0f;
    const std::int32_t perStorage = data != nullptr ? data->tradeSystem.baseCosts : 0;
    const std::int32_t guardWage = data != nullptr ? data->tradeSystem.guardWage : 0;

    info.finishedStorageBuildings = finishedStorageBuildings(*shown);
    info.ownCapacity = static_cast<std::int32_t>(storage.capacity());
    info.neededCapacity = static_cast<std::int32_t>(storage.total());
    // Both values are unsigned, so subtracting without the test would wrap to a huge number
    // whenever the goods fit into the storage.
    const std::uint32_t added = storage.total() > storage.capacity() ? storage.total() - storage.capacity() : 0;
    info.addedCapacity = static_cast<std::int32_t>(added);
    // Adding 0.99 before the cast rounds the rent up to whole gold: 7 units at 0.3 make 2.1, then
    // 3.09, so 3. An exact 2.0 becomes 2.99 and stays 2.
    info.addedCapacityCost = static_cast<std::int32_t>(unitRent * static_cast<float>(added) + 0.99f);
    // The upkeep counts every storage building, also those under construction, whereas the
    // security level below uses only the finished ones.
    info.storageBuildingCost =
        countBuildings(*shown, [](std::uint8_t type) { return type == Database::BuildingType::kTraderDepot; }) *
        perStorage;
    info.guards = Shared::DbAccess::TownValues::guards(*shown);
    info.guardLimit = guardLimit();
    info.guardCost = info.guards * guardWage;
    // The guards are compared with the root of twice the finished storage buildings, rounded down.
    // Eight buildings give a root of 4: up to 1 guard is level 0, 2 to 4 guards are level 1, and 5
    // or more are level 2. Without storage buildings the root is 0, so no guards means level 1 and
    // a single guard level 2.
    const std::int32_t root = static_cast<std::int32_t>(std::sqrt(static_cast<float>(2 * info.finishedStorageBuildings)));
    if (2 * info.guards < root) {
        info.securityLevel = 0;
    } else if (root < info.guards) {
        info.securityLevel = 2;
    } else {
        info.securityLevel = 1;
    }
    return true;
}

bool UiProxyOffice::getGoodsInfo(OfficeGoodsInfo& info) const
{
    // The record is emptied before the checks, so a false result leaves no figures of another
    // office behind.
    info = OfficeGoodsInfo{};
    const Database::Office* shown = office();
    const Shared::DataMgr* data = rules();
    if (shown == nullptr || !shown->storage || !shown->town || data == nullptr) {
        return false;
    }
    const Shared::TradeSystemData& trade = data->tradeSystem;
    const Database::Town& town = *shown->town;
    const Database::OfficeSettings& settings = shown->settings;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        info.stock[good] = shown->storage->amount(good);
    }
    // The first pass sets the production and adds up what all slots use. The stock can be judged
    // only afterwards, since two slots may use the same raw good.
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint32_t good = settings.slotGood[slot];
        // A slot counts as unused when its good is out of range or it has no places for workers;
        // the range test also protects the arrays indexed by good.
        if (good >= Database::kGoodCount || settings.workerMax[slot] == 0) {
            continue;
        }
        // A product is yellow when the town's value for it is below neutral or when some places
        // have no worker.
        const bool reduced = town.status.getAdvisorValue(good) < Database::TownStatus::kNeutralFactor;
        info.state[good] = reduced || settings.workerMax[slot] > settings.worker[slot] ? kStateYellow : kStateNormal;
        // Multiplying before dividing keeps the remainder until the end: 30 workers at 25 each
        // with a barrel size of 200 give 750 / 200 = 3. The test avoids a division by zero.
        info.production[good] =
            trade.barrelSize != 0 ? std::uint32_t{settings.worker[slot]} * trade.productionPerWorker[good] / trade.barrelSize
                                  : 0;
        for (std::uint32_t part = 0; part < Shared::TradeSystemData::kRawSlots; ++part) {
            // The first entry that is no valid good ends the list of raw goods, so entries behind
            // it are not read.
            const std::uint32_t input = trade.rawGoods[good][part];
            if (input >= Database::kGoodCount) {
                break;
            }
            // The raw amounts are in sixty-fourths per unit produced: 96 for 10 units gives 960 >>
            // 6 = 15. The product is taken in 64 bits so that it cannot overflow before the shift.
            info.consumption[input] += static_cast<std::uint32_t>(
                (std::uint64_t{trade.rawAmounts[good][part]} * info.production[good]) >> 6);
        }
    }
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint32_t good = settings.slotGood[slot];
        // Unlike the first pass, a slot without workers is skipped too: it uses nothing and should
        // not mark its raw goods.
        if (good >= Database::kGoodCount || settings.workerMax[slot] == 0 || settings.worker[slot] == 0) {
            continue;
        }
        for (std::uint32_t part = 0; part < Shared::TradeSystemData::kRawSlots; ++part) {
            const std::uint32_t input = trade.rawGoods[good][part];
            if (input >= Database::kGoodCount) {
                break;
            }
            // A raw good is red when its use exceeds ten times the stock: at a use of 45, a stock
            // of 4 is red and 5 is normal. This replaces the state from the first pass for a good
            // the office both makes and uses.
            info.state[input] = info.consumption[input] > 10 * info.stock[input] ? kStateRed : kStateNormal;
        }
    }
    return true;
}

// ---- the administrator

void UiProxyOffice::hireAdministrator() const
{
    Database::Office* shown = office();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // An administrator is requested only while the office has none; dismissAdministrator tests the
    // opposite. The new action is handed to the queue and not kept here.
    if (shown != nullptr && !shown->storeKeeper && queue != nullptr) {
        queue->push(new ActionStoreKeeperCreate(shown));
    }
}

void UiProxyOffice::dismissAdministrator() const
{
    Database::Office* shown = office();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (shown != nullptr && shown->storeKeeper && queue != nullptr) {
        queue->push(new ActionStoreKeeperRemove(shown));
    }
}

void UiProxyOffice::activateGood(std::uint32_t good, std::uint32_t side) const
{
    Database::StoreKeeper* keeper = storeKeeper();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (keeper == nullptr || queue == nullptr || good >= Database::kGoodCount) {
        return;
    }
    const Database::OrderEntry& entry = keeper->order(good);
    // A good that already has both an amount and a price on this side is active, so nothing is
    // sent. If either is missing, the request goes out.
    if (entryAmount(entry, side) > 0 && entryPrice(entry, side) > 0.0f) {
        return;
    }
    queue->push(new ActionStoreKeeperActivateGoods(keeper, static_cast<std::uint8_t>(good), side != kBuySide, true));
}

void UiProxyOffice::deactivateGood(std::uint32_t good, std::uint32_t side) const
{
    Database::StoreKeeper* keeper = storeKeeper();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (keeper != nullptr && queue != nullptr && good < Database::kGoodCount) {
        queue->push(
            new ActionStoreKeeperActivateGoods(keeper, static_cast<std::uint8_t>(good), side != kBuySide, false));
    }
}

void UiProxyOffice::toggleLock(std::uint32_t good, std::uint32_t side) const
{
    Database::StoreKeeper* keeper = storeKeeper();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (keeper == nullptr || queue == nullptr || good >= Database::kGoodCount) {
        return;
    }
    // The action carries the wanted state and not a request to flip it. Two calls before the mask
    // has changed therefore ask for the same state twice and do not cancel each other.
    const bool locked = (lockMask(*keeper, side) & (1u << good)) != 0;
    queue->push(new ActionStoreKeeperLock(keeper, static_cast<std::uint8_t>(good), side != kBuySide, !locked));
}

void UiProxyOffice::toggleBuyLock(std::uint32_t good) const { toggleLock(good, kBuySide); }
void UiProxyOffice::toggleSellLock(std::uint32_t good) const { toggleLock(good, kSellSide); }

std::uint8_t UiProxyOffice::countGoods(std::uint32_t side) const
{
    const Database::StoreKeeper* keeper = storeKeeper();
    if (keeper == nullptr) {
        return 0;
    }
    std::uint8_t count = 0;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const Database::OrderEntry& entry = keeper->order(good);
        // A price factor above 0 puts a good on the list. An amount of 0 still counts; only a
        // negative one is left out.
        if (entryPrice(entry, side) > 0.0f && entryAmount(entry, side) >= 0) {
            ++count;
        }
    }
    return count;
}

std::uint8_t UiProxyOffice::countBuyGoods() const { return countGoods(kBuySide); }
std::uint8_t UiProxyOffice::countSellGoods() const { return countGoods(kSellSide); }

bool UiProxyOffice::getGood(std::uint32_t n, std::uint32_t side, OfficeAdminGood& good) const
{
    const Database::StoreKeeper* keeper = storeKeeper();
    const Shared::DataMgr* data = rules();
    if (keeper == nullptr || data == nullptr || n >= Database::kGoodCount) {
        return false;
    }
    // n is a position among the priced goods of this side, not a good's number. If goods 2, 5 and
    // 9 have a price, n = 1 finds good 5, and n = 3 runs out of the loop and returns false.
    std::uint32_t seen = 0;
    for (std::uint32_t each = 0; each < Database::kGoodCount; ++each) {
        const Database::OrderEntry& entry = keeper->order(each);
        // Written as a negated comparison, the test also skips a price that is not a number.
        if (!(entryPrice(entry, side) > 0.0f)) {
            continue;
        }
        if (seen++ != n) {
            continue;
        }
        good.good = static_cast<std::int32_t>(each);
        good.amount = entryAmount(entry, side);
        good.price = Shared::DbAccess::scaledBasePrice(*data, each, entryPrice(entry, side));
        good.locked = (lockMask(*keeper, side) & (1u << each)) != 0;
        return true;
    }
    return false;
}

bool UiProxyOffice::getBuyGood(std::uint32_t n, OfficeAdminGood& good) const { return getGood(n, kBuySide, good); }
bool UiProxyOffice::getSellGood(std::uint32_t n, OfficeAdminGood& good) const { return getGood(n, kSellSide, good); }

// 0 stands for an unknown good or missing rules; limitFactor tests for it before dividing.
std::int32_t UiProxyOffice::basePrice(std::uint32_t good) const
{
    const Shared::DataMgr* data = rules();
    return data != nullptr && good < Database::kGoodCount
               ? static_cast<std::int16_t>(Shared::DbAccess::basePrice(*data, good))
               : 0;
}

std::int32_t UiProxyOffice::administratorWage() const
{
    const Shared::DataMgr* data = rules();
    return data != nullptr ? data->tradeSystem.administratorWage : 0;
}

// Turns a price in gold into the factor the store keeper holds. For selling, 50 gold at a base
// price of 40 gives 1.25; for buying, kBuyPriceAllowance is added to the gold first. The result is
// clamped, so a very low or very high entry ends at the nearest bound, and a base price of 0 gives
// the lowest factor.
float UiProxyOffice::limitFactor(std::uint32_t good, std::int32_t price, std::uint32_t side) const
{
    const std::int32_t base = basePrice(good);
    if (base == 0) {
        return kLowestFactor;
    }
    const float shown = static_cast<float>(price) + (side == kBuySide ? kBuyPriceAllowance : 0.0f);
    const float factor = shown / static_cast<float>(base);
    return std::clamp(factor, kLowestFactor, kHighestFactor);
}

void UiProxyOffice::setLimit(std::uint32_t good, std::int32_t amount, std::int32_t price, std::uint32_t side) const
{
    Database::StoreKeeper* keeper = storeKeeper();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (keeper == nullptr || queue == nullptr || good >= Database::kGoodCount) {
        return;
    }
    // The price shown is the stored factor rounded to whole gold: an unchanged price re-sends the
    // stored factor, so that editing only the amount never moves the price.
    float factor = limitFactor(good, price, side);
    const Shared::DataMgr* data = rules();
    const float stored = entryPrice(keeper->order(good), side);
    // The stored factor has to be above 0, as an entry without a price has nothing to preserve.
    // The comparison uses the same conversion as getGood, so it matches exactly the number the
    // player was shown.
    if (data != nullptr && stored > 0.0f && Shared::DbAccess::scaledBasePrice(*data, good, stored) == price) {
        factor = stored;
    }
    queue->push(
        new ActionStoreKeeperUpdateGoods(keeper, static_cast<std::uint8_t>(good), side != kBuySide, amount, factor));
}

void UiProxyOffice::setBuyLimit(std::uint32_t good, std::int32_t amount, std::int32_t price) const
{
    setLimit(good, amount, price, kBuySide);
}

void UiProxyOffice::setSellLimit(std::uint32_t good, std::int32_t amount, std::int32_t price) const
{
    setLimit(good, amount, price, kSellSide);
}

std::int32_t UiProxyOffice::amountLimit(std::uint32_t good) const
{
    const Database::Office* shown = office();
    if (good >= Database::kGoodCount || shown == nullptr || !shown->storage) {
        return 0;
    }
    // Normally the capacity is the limit, but an overfull storage raises it to what is there: a
    // capacity of 500 with 620 in stock allows 620.
    return static_cast<std::int32_t>(std::max(shown->storage->amount(good), shown->storage->capacity()));
}

// Copies values and keeps no reference to the keeper, so the settings can still be pasted after a
// town switch or after that administrator is gone.
void UiProxyOffice::copyStoreKeeperSettings(const Database::StoreKeeper& keeper, StoreKeeperSettings& settings)
{
    for (std::uint32_t place = 0; place < Database::StoreKeeper::kPlaceCount; ++place) {
        settings.priority[place] = static_cast<std::int32_t>(keeper.priority()[place]);
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        settings.entries[good] = keeper.order(good);
    }
    // Mask B is the selling side and mask A the buying side, as in lockMask.
    settings.sellLockMask = keeper.keepMaskB();
    settings.buyLockMask = keeper.keepMaskA();
}

void UiProxyOffice::copyAdminSettings()
{
    const Database::StoreKeeper* keeper = storeKeeper();
    if (keeper == nullptr) {
        return;
    }
    copyStoreKeeperSettings(*keeper, m_clipboard);
    // Set only after a complete copy and not cleared by pasting, so one copy can serve several
    // offices.
    m_clipboardFilled = true;
}

void UiProxyOffice::pasteAdminSettings() const
{
    Database::StoreKeeper* keeper = storeKeeper();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // The target is the administrator of the office shown now, which may be in another town than
    // the one copied from.
    if (!m_clipboardFilled || keeper == nullptr || queue == nullptr) {
        return;
    }
    ActionStoreKeeperPaste::Modes modes{};
    for (std::uint32_t place = 0; place < modes.size(); ++place) {
        modes[place] = static_cast<std::uint32_t>(m_clipboard.priority[place]);
    }
    // The selling mask goes before the buying mask. Both are plain integers, so the compiler would
    // not notice a swap.
    queue->push(new ActionStoreKeeperPaste(keeper, modes, m_clipboard.entries, m_clipboard.sellLockMask,
                                           m_clipboard.buyLockMask));
}

bool UiProxyOffice::canPasteAdminSettings() const { return m_clipboardFilled && storeKeeper() != nullptr; }

// ---- guards

void UiProxyOffice::setGuards(std::uint8_t count) const
{
    Database::Office* shown = office();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (shown == nullptr || queue == nullptr) {
        return;
    }
    // The comparison is made in 32 bits. The result never exceeds count, so it fits back into a
    // byte.
    const std::int32_t limited = std::min<std::int32_t>(count, guardLimit());
    queue->push(new ActionPlayerOfficeGuards(shown, static_cast<std::uint8_t>(limited)));
}

// ---- moving home

std::int32_t UiProxyOffice::playerRank() const
{
    const Shared::DataMgr* data = rules();
    const Database::Trader* own = player();
    return data != nullptr && own != nullptr ? Shared::DbAccess::playerRank(*data, own) : 0;
}

// Multiplying first matters in whole numbers: a rank of 3 costs 15 / 2 = 7, whereas 5 / 2 taken
// first would give 6. Without rules or a player the rank, and so the cost, is 0.
std::int32_t UiProxyOffice::relocationCost() const { return playerRank() * 5 / 2; }

// The move needs a human player, a shown town of level 3 that is not yet the home, and an office
// there. Money is not looked at here; confirmRelocation tests it separately.
bool UiProxyOffice::relocationAllowed() const
{
    const Database::Trader* own = player();
    return own != nullptr && m_shownTown && own->kind == Database::Trader::kHumanPlayer &&
           own->homeTown.get() != m_shownTown.get() && Shared::DbAccess::TownValues::level(*m_shownTown) == 3 &&
           own->findOffice(m_shownTown.get()) != nullptr;
}

void UiProxyOffice::openDialog(std::int32_t kind) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

void UiProxyOffice::requestRelocation() const
{
    if (player() == nullptr || !m_shownTown) {
        return;
    }
    // Only the choice of dialog depends on the conditions; no action is sent before
    // confirmRelocation.
    openDialog(relocationAllowed() ? kRelocationCheckDialog : kRelocationInvalidDialog);
}

void UiProxyOffice::confirmRelocation() const
{
    const Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // The conditions are tested again, since the town, the office or the home may have changed
    // while the dialog was open. Having exactly the cost is enough. relocationAllowed also rules
    // out a missing player, so own can be used after it.
    if (!relocationAllowed() || queue == nullptr || own->money() < relocationCost()) {
        return;
    }
    openDialog(kRelocationResponseDialog);
    queue->push(new ActionPlayerOfficeMoveHome(office()));
}

// ---- the office towns

void UiProxyOffice::switchOfficeTown(bool forward)
{
    const Database::Trader* own = player();
    const Database::World* world = m_shownTown ? m_shownTown->getWorld() : nullptr;
    if (own == nullptr || world == nullptr) {
        return;
    }
    std::vector<Database::Town*> towns;
    // Stays -1 when the shown town does not make it into the list, for instance because its office
    // building is still under construction.
    std::int32_t shown = -1;
    for (const auto& town : world->towns()) {
        const Database::Office* each = town ? own->findOffice(town.get()) : nullptr;
        if (each == nullptr || !each->town) {
            continue;
        }
        // An office whose office building is still being built does not count yet.
        const auto first = std::find_if(town->buildings.begin(), town->buildings.end(), [&](const auto& building) {
            return building && building->type == Database::BuildingType::kTraderOffice && building->office.get() == each;
        });
        // Only a building that is found and still under construction excludes the town; an office
        // without a matching building entry stays in the list.
        if (first != town->buildings.end() && (*first)->construction) {
            continue;
        }
        if (town.get() == m_shownTown.get()) {
            shown = static_cast<std::int32_t>(towns.size());
        }
        towns.push_back(town.get());
    }
    const auto count = static_cast<std::int32_t>(towns.size());
    if (count < 2) {
        return;
    }
    // The choice wraps at both ends: with three towns, forward from 2 leads to 0 and back from 0
    // leads to 2. From -1, forward takes the first town and back the last.
    std::int32_t chosen = 0;
    if (forward) {
        chosen = shown < 0 || shown + 1 >= count ? 0 : shown + 1;
    } else {
        chosen = shown <= 0 ? count - 1 : shown - 1;
    }
    m_shownTown = towns[static_cast<std::size_t>(chosen)];
    // Sent after the town has changed, so that whoever reacts to it already reads the new office.
    // The client needs no test here, because a player was found through it.
    if (GuiSignalDispatcher* signals = m_client->getGuiSignals()) {
        signals->send(GuiSignalId::TradeParties, 0, -1, 0);
    }
}

void UiProxyOffice::nextOfficeTown() { switchOfficeTown(true); }
void UiProxyOffice::previousOfficeTown() { switchOfficeTown(false); }

// Gives -1 without a client, its proxies or a shown town.
std::int32_t UiProxyOffice::townListIndex() const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    return proxies != nullptr && m_shownTown ? proxies->townList().indexOf(m_shownTown.get()) : -1;
}

Core::WideString UiProxyOffice::shownTownName() const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return {};
    }
    std::string key;
    proxies->townList().townNameKey(townListIndex(), key);
    // An empty key gives an empty name directly instead of being looked up as a text.
    return key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

// The null test is needed because office() is null while nothing is shown; two nulls would
// otherwise count as a match.
bool UiProxyOffice::isShownOffice(const Database::Office* shown) const
{
    return shown != nullptr && shown == office();
}

} // namespace Client
