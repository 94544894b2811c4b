/*
 * Turns game data such as traders, convoys, treks, towns, dates and amounts into localised display
 * texts, and keeps the convoy and office marker of each town up to date. The text functions mostly
 * work in two steps: they build a text id from a number or from name bytes, then look it up or
 * fill it into a template. A human player's typed names take precedence over generated ones.
 * Results go into the caller's text argument, which convoyDisplayName and trekDisplayName leave
 * untouched in some cases, so callers should start with a defined value. The marker functions at
 * the end pack a count and a flag into one word per town.
 */
#include "client/Ui/NameTexts.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiEntryTexts.h"
#include "core/TextPlaceholders.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Towns/Town.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "l10n/L10n.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Client {

namespace {

constexpr std::uint32_t kHusbandPictures = 8;
constexpr std::uint32_t kWifePictures = 16;
// Compared with the whole 16-bit name number and not tested as a bit: 0x8001 is an ordinary
// number.
constexpr std::uint16_t kSpecialConvoy = 0x8000;
// A town pirate of this clan value hides its town.
constexpr std::uint32_t kUnknownTownPirate = 18;
// Together with kOfficeMark this splits the 16 bits of Town::playerConvoys: the low 15 bits hold
// the count, the top bit the office.
constexpr std::uint16_t kConvoyCountMask = 0x7FFF;
constexpr std::uint16_t kOfficeMark = 0x8000;

// The localised text of the key; the empty text for no key.
void textOf(const std::string& key, Core::WideString& text)
{
    text = key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

// The pattern must take exactly one unsigned argument. A key longer than 63 characters would be
// cut off without notice.
std::string numberedKey(const char* pattern, unsigned number)
{
    char key[64];
    std::snprintf(key, sizeof key, pattern, number);
    return key;
}

// A family of count names: the number modulo the count; none for an empty family.
std::string familyKey(const char* pattern, std::uint32_t number, std::uint32_t count)
{
    // Keys count from 0 to count - 1: number 37 in a family of 30 gives key number 7. The check
    // for 0 also keeps the modulo from dividing by zero.
    return count == 0 ? std::string() : numberedKey(pattern, static_cast<unsigned>(number % count));
}

Core::WideString decimal(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    // The digits are plain ASCII, so widening them one by one gives valid UTF-16. No thousands
    // separators are added.
    return Core::WideString(std::u16string(digits.begin(), digits.end()));
}

// The template's placeholders filled in one pass.
void fillTemplate(const char* id, std::initializer_list<std::u16string_view> args, Core::WideString& text)
{
    // Overwrites text before the arguments are read, so no argument may be a view into text
    // itself.
    text = Core::fromTextId(id);
    Core::TextArgList list;
    for (std::u16string_view arg : args) {
        list.emplace_back(arg);
    }
    Core::textReplaceArgs(text, list);
}

// "ID_NAME_AI_TRADER" with the generated first and last name of the trader's name bytes.
void computerTraderName(const Shared::NameMgr* names, const Database::Trader& trader, Core::WideString& text)
{
    Core::WideString first;
    Core::WideString last;
    firstNameText(names, nameSeedOf(trader.nameBytes), first);
    lastNameText(names, nameSeedOf(trader.nameBytes), last);
    fillTemplate("ID_NAME_AI_TRADER", {first.view(), last.view()}, text);
}

// Null when there is no trader, no player data or no name of the player's own under this number.
// Callers then fall back to a general text.
const Core::WideString* ownName(const Database::Trader* trader, std::uint32_t number)
{
    return trader != nullptr && trader->playerData ? trader->playerData->customName(number) : nullptr;
}

// Null as soon as any link is missing, which refreshTownMarker takes as a reason to clear the
// marker.
Database::Trader* localPlayerOf(ClientData* client)
{
    StateMgr* states = client != nullptr ? client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

} // namespace

const Shared::NameMgr* namesOf(ClientData* client) { return client != nullptr ? client->getNames() : nullptr; }

Shared::NameMgr::Seed nameSeedOf(const Database::NameBytes& bytes)
{
    // The order matters: femaleFirstNameText reads element 0 as the first-name number.
    return {bytes.firstName, bytes.familyName, bytes.region};
}

void firstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text)
{
    // Without a name manager the key is empty, and textOf turns that into an empty text instead of
    // looking it up. The other name functions below rely on the same path.
    textOf(names != nullptr ? names->firstNameKey(name) : std::string(), text);
}

void lastNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text)
{
    textOf(names != nullptr ? names->surnameKey(name) : std::string(), text);
}

void femaleFirstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text)
{
    // Only the first-name number counts here; the family name and region have no influence.
    textOf(names != nullptr ? familyKey("ID_NAME_PRENAME_FEMALE_%u", name[0], names->femaleFirstNameCount)
                            : std::string(),
           text);
}

void professionText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text)
{
    textOf(names != nullptr ? familyKey("ID_NAME_PROFESSION_%u", number, names->professionCount) : std::string(),
           text);
}

void pirateNameText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text)
{
    textOf(names != nullptr ? names->pirateNameKey(number) : std::string(), text);
}

// Three sources in order: no trader gives an empty text, player data gives the typed name, and
// otherwise the name is generated from the name bytes. traderLastNameText has to keep the same
// order, or a full name could mix typed and generated parts.
void traderFirstNameText(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = copyTextChars(trader->playerData->firstName());
    } else {
        firstNameText(names, nameSeedOf(trader->nameBytes), text);
    }
}

void traderLastNameText(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = copyTextChars(trader->playerData->secondName());
    } else {
        lastNameText(names, nameSeedOf(trader->nameBytes), text);
    }
}

// Without a trader both names are empty, but the template is still filled, so the result holds
// whatever fixed characters the template has. With withRank set, a missing trader counts as rank
// 0.
void traderNameText(const Shared::NameMgr* names, const Database::Trader* trader, bool withRank,
                    Core::WideString& text)
{
    Core::WideString first;
    Core::WideString last;
    traderFirstNameText(names, trader, first);
    traderLastNameText(names, trader, last);
    if (!withRank) {
        fillTemplate("ID_FMT_TRADER_NAME", {first.view(), last.view()}, text);
        return;
    }
    const std::uint32_t rank = trader != nullptr ? trader->rank() : 0;
    const Core::WideString rankName = EntryTexts::rank(rank);
    fillTemplate("ID_FMT_TRADER_RANK_AND_NAME", {rankName.view(), first.view(), last.view()}, text);
}

void portraitText(std::uint8_t number, bool husband, Core::WideString& text)
{
    char id[40];
    if (husband) {
        // The modulo wraps large numbers round and the + 1 makes the pictures start at 01. Husband
        // number 7 gives 08 and number 8 gives 01 again; wife number 17 gives 02.
        std::snprintf(id, sizeof id, "IG_GUI_PIC_HUSBAND_%02d", static_cast<int>(number % kHusbandPictures) + 1);
    } else {
        std::snprintf(id, sizeof id, "IG_GUI_PIC_WIFE_%02d", static_cast<int>(number % kWifePictures) + 1);
    }
    text = Core::fromTextId(id);
}

// The owner's kind decides how the name is made, and only some kinds use the convoy's own name
// number. The text stays as it was when the convoy has no owner, or when the owner is a human
// player without player data.
void convoyDisplayName(const Shared::NameMgr* names, const Database::Convoy& convoy, Core::WideString& text)
{
    const Database::Trader* trader = convoy.owner();
    if (trader == nullptr) {
        return;
    }
    // Only the low 16 bits of the name value take part in the naming below.
    const auto number = static_cast<std::uint16_t>(convoy.nameValue());
    switch (trader->kind) {
    case Database::Trader::kTownTrader:
        if (number == kSpecialConvoy) {
            text = Core::fromTextId("ID_NAME_CONVOY_BUNTE_KUH");
        } else {
            computerTraderName(names, *trader, text);
        }
        return;
    case Database::Trader::kComputerMerchant: {
        // The number holds two values: the low byte picks the name, together with the trader's
        // home region, and the high byte counts repeats of it.
        const std::string key = names != nullptr
                                    ? names->convoyNameKey(static_cast<std::uint8_t>(number & 0xFF),
                                                           trader->getHomeRegion())
                                    : std::string();
        textOf(key, text);
        // Below 0x100 the name stands alone. 0x0100 appends 2 and 0x0203 appends 3, so the first
        // convoy of a name has no number and the next one reads as the second.
        if (number >= 0x100) {
            // Appended in place: the optimiser warns falsely about a concatenation here.
            std::u16string named(text.view());
            named += u' ';
            for (const char digit : std::to_string((number >> 8) + 1)) {
                named += static_cast<char16_t>(digit);
            }
            text = Core::WideString(named);
        }
        return;
    }
    case 2: {
        Core::WideString pirate;
        // The family-name byte serves directly as the pirate name's number; the convoy's own
        // number is not used.
        pirateNameText(names, trader->nameBytes.familyName, pirate);
        fillTemplate("ID_FMT_PIRATE_NAME", {pirate.view()}, text);
        return;
    }
    case 3: {
        Core::WideString last;
        lastNameText(names, nameSeedOf(trader->nameBytes), last);
        fillTemplate("ID_FMT_PLAYER_PIRATE_NAME", {last.view()}, text);
        return;
    }
    case 4: {
        // The clan value is checked first, so a hidden pirate never reveals the town. Otherwise
        // the town comes from the trader's hideout, and without a hideout index 0 is used.
        const Database::PirateInfo* info = trader->pirateInfo();
        if (info != nullptr && info->clanValue() == kUnknownTownPirate) {
            text = Core::fromTextId("ID_NAME_PIRATE_UNKNOWN");
            return;
        }
        const unsigned town = trader->hideout ? trader->hideout->index : 0u;
        const Core::WideString townName = Core::fromTextId(numberedKey("ID_GUI_TOWN_%02u", town).c_str());
        fillTemplate("ID_FMT_TOWN_PIRATE_NAME", {townName.view()}, text);
        return;
    }
    case Database::Trader::kHumanPlayer:
        if (trader->playerData) {
            ownConvoyName(trader, number, text);
        }
        return;
    default: {
        char id[16];
        // The prefix, eight hex digits and the closing zero take 11 characters, which fit the 16
        // of the buffer.
        std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(convoy.id()));
        const std::string written = id;
        text = Core::WideString(std::u16string(written.begin(), written.end()));
        return;
    }
    }
}

void convoyDisplayName(ClientData* client, const Database::Convoy& convoy, Core::WideString& text)
{
    convoyDisplayName(client != nullptr ? client->getNames() : nullptr, convoy, text);
}

void trekDisplayName(const Shared::NameMgr* names, const Database::Trek& trek, Core::WideString& text)
{
    const Database::Trader* trader = trek.owner();
    // A trek without an owner is given a pirate kind so that it ends in the general text. The
    // branches for town traders, merchants and human players dereference trader, so
    // kLastPirateKind must stay different from those three kinds.
    const std::uint32_t kind = trader != nullptr ? trader->kind : Database::Trader::kLastPirateKind;
    if (kind == Database::Trader::kTownTrader || kind == Database::Trader::kComputerMerchant) {
        computerTraderName(names, *trader, text);
    } else if (kind == Database::Trader::kHumanPlayer) {
        if (trader->playerData) {
            // As with convoys, the name number is cut to 16 bits before the lookup. A human player
            // without player data leaves the text unchanged.
            const Core::WideString* own = ownName(trader, static_cast<std::uint16_t>(trek.nameValue()));
            text = own != nullptr ? copyTextChars(*own) : Core::fromTextId("ID_GUI_TREK");
        }
    } else {
        text = Core::fromTextId("ID_GUI_TREK");
    }
}

void trekDisplayName(ClientData* client, const Database::Trek& trek, Core::WideString& text)
{
    trekDisplayName(client != nullptr ? client->getNames() : nullptr, trek, text);
}

void ownConvoyName(const Database::Trader* trader, std::uint32_t number, Core::WideString& text)
{
    const Core::WideString* own = ownName(trader, number);
    // The player's name is copied into text, so the result does not depend on the player data
    // living on.
    text = own != nullptr ? copyTextChars(*own) : Core::fromTextId("ID_GUI_KONVOI");
}

void setTownNameText(const Database::Town& town, Core::WideString& text)
{
    // The index is padded to two digits: town 7 becomes ID_GUI_TOWN_07. Town pirates' convoy names
    // use the same pattern.
    text = Core::fromTextId(numberedKey("ID_GUI_TOWN_%02u", town.index).c_str());
}

void dateText(std::uint32_t worldStep, Core::WideString& text)
{
    Database::GameDate date;
    date.fromStep(worldStep);
    // The decimal() results are temporaries that live until the end of this statement, long enough
    // for the views passed to fillTemplate. Storing those views in a variable first would leave
    // them dangling.
    fillTemplate("ID_FMT_DATE", {decimal(date.day()).view(), decimal(date.month()).view(), decimal(date.year()).view()},
                 text);
}

void goodsAmountText(std::uint32_t amount, Core::WideString& text)
{
    fillTemplate("ID_FMT_GOODS_AMOUNT", {decimal(amount).view()}, text);
}

void goodsMessageAmountText(std::uint32_t amount, Core::WideString& text)
{
    fillTemplate("ID_FMT_GOODS_MESSAGEAMOUNT", {decimal(amount).view()}, text);
}

void setGoldRewardText(std::int32_t amount, Core::WideString& text)
{
    // Filled in two stages: the amount goes into the number text first, and the finished number
    // then becomes the argument of the reward template.
    Core::WideString number = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
    insertNumberFirst(number, amount);
    fillTemplate("ID_FMT_GOLD_REWARD", {number.view()}, text);
}

void goldText(std::int32_t amount, Core::WideString& text)
{
    Core::WideString number = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
    insertNumberFirst(number, amount);
    const Core::WideString icon = Core::fromTextId("ID_ICON_GOLD_BIG");
    // The icon is a text of its own, appended directly without a space.
    text = Core::WideString(std::u16string(number.view()) + std::u16string(icon.view()));
}

// Rebuilds the word from scratch on each call. Three convoys and an office give 0x8003; an office
// without convoys gives 0x8000. Without a player the word becomes 0, which also clears the office
// bit.
void refreshTownMarker(const Database::Trader* player, Database::Town* town)
{
    if (town == nullptr) {
        return;
    }
    if (player == nullptr) {
        town->playerConvoys = 0;
        return;
    }
    std::uint32_t count = 0;
    // A town without this part counts as having no convoys, but its office is still looked up
    // below.
    if (town->dataPart) {
        count = static_cast<std::uint32_t>(
            std::count_if(town->dataPart->convoys.begin(), town->dataPart->convoys.end(),
                          [player](const auto& convoy) { return convoy && convoy->owner() == player; }));
    }
    // The count keeps off the office's bit.
    auto word = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, kConvoyCountMask));
    if (player->findOffice(town) != nullptr) {
        word = static_cast<std::uint16_t>(word | kOfficeMark);
    }
    town->playerConvoys = word;
}

void refreshTownMarkers(const Database::Trader* player, Database::World* world)
{
    if (world == nullptr) {
        return;
    }
    auto& towns = world->towns();
    for (auto town = towns.rbegin(); town != towns.rend(); ++town) {
        // An empty entry in the list arrives as null and is ignored there.
        refreshTownMarker(player, town->get());
    }
}

void refreshTownMarkers(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    // The two missing cases differ: without a local player every town's marker is cleared, while
    // without a simulation or world nothing is touched.
    refreshTownMarkers(localPlayerOf(client), simulation != nullptr ? simulation->world() : nullptr);
}

bool isTopShip(const Database::Convoy& convoy, const Database::Ship& ship)
{
    // The ship has to outrank every other one strictly. With types 3 and 5 the 5 is the top ship;
    // with 3, 5 and 5 there is none, since the equal ships rule each other out. A ship alone in
    // its convoy passes, and empty entries are ignored.
    return std::none_of(convoy.ships().begin(), convoy.ships().end(), [&ship](const auto& other) {
        return other && other.get() != &ship && other->type() >= ship.type();
    });
}

} // namespace Client
