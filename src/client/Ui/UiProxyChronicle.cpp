/*
 * Turns the world's stored chronicle entries into readable text. An entry holds a kind, a time and
 * three packed numbers; entryText picks the text template by kind, and fill decodes the numbers
 * and puts names, towns, goods or amounts into it. What each number means depends wholly on the
 * kind, so the template table and the switch in fill must stay in step. World, rules and
 * translation are fetched through the client on each call, and the only state changed here is
 * whether the window is open.
 */
#include "client/Ui/UiProxyChronicle.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/UiEntryTexts.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/Translation.h"

#include <array>
#include <cstdio>

namespace Client {

namespace {

namespace T = EntryTexts;

// A trader without a home town, or a town the rule tables do not hold, counts as this region.
constexpr std::uint8_t kNoRegion = Database::Trader::kNoHomeRegion;
// The one warning number whose text also names an amount of goods.
constexpr std::uint8_t kWarningWithGoods = 3;
// Other warning numbers are reduced by this, giving text ids 0 to 4.
constexpr long kWarningCount = 5;

// The template of each kind; none for the kinds whose whole text comes from elsewhere.
constexpr std::array<const char*, UiProxyChronicle::kKindCount> kTemplates = {
    "ID_CHRONICLE_01",        "ID_CHRONICLE_02",        "ID_CHRONICLE_03",        "ID_CHRONICLE_04",
    "ID_CHRONICLE_05",        "ID_CHRONICLE_08",        "ID_CHRONICLE_09",        "ID_CHRONICLE_10",
    "ID_CHRONICLE_11",        "ID_CHRONICLE_21",        "ID_CHRONICLE_35",        "ID_CHRONICLE_36",
    "ID_CHRONICLE_37",        "ID_CHRONICLE_38_1",      "ID_CHRONICLE_38_2",      "ID_CHRONICLE_38_3",
    "ID_CHRONICLE_39",        "ID_CHRONICLE_40",        "ID_CHRONICLE_41",        "ID_CHRONICLE_47",
    "ID_CHRONICLE_48",        "ID_CHRONICLE_49",        "ID_CHRONICLE_50",        "ID_CHRONICLE_51",
    "ID_CHRONICLE_52",        "ID_CHRONICLE_53",        "ID_CHRONICLE_54",        "ID_CHRONICLE_55",
    "ID_CHRONICLE_59",        "ID_CHRONICLE_60_1",      "ID_CHRONICLE_60_2",      "ID_CHRONICLE_60_3",
    "ID_CHRONICLE_60_4",      "ID_CHRONICLE_60_5",      "ID_CHRONICLE_60_6",      "ID_CHRONICLE_64",
    "ID_CHRONICLE_65",        "ID_CHRONICLE_66",        "ID_CHRONICLE_67_NEW",    "ID_CHRONICLE_A01",
    "ID_CHRONICLE_A02",       "ID_CHRONICLE_A04",       "ID_CHRONICLE_A05",       "ID_CHRONICLE_A08",
    "ID_CHRONICLE_P00_START", "ID_CHRONICLE_P00_END",   "ID_CHRONICLE_P02_START", "ID_CHRONICLE_P02_END",
    "ID_CHRONICLE_P10_START", "ID_CHRONICLE_P10_END",   "ID_CHRONICLE_P11_START", "ID_CHRONICLE_P11_END",
    "ID_CHRONICLE_P12_START", "ID_CHRONICLE_P12_END",   "ID_CHRONICLE_P15_START", "ID_CHRONICLE_P20_START",
    "ID_CHRONICLE_P20_END0",  "ID_CHRONICLE_P20_END1",  "ID_CHRONICLE_P30_START", "ID_CHRONICLE_69",
    "ID_CHRONICLE_70",        "ID_CHRONICLE_71",        nullptr,                  "ID_CHRONICLE_60_7",
    "ID_CHRONICLE_72",        nullptr,                  "ID_CHRONICLE_A03",       "ID_CHRONICLE_73",
    "ID_CHRONICLE_74",
};

// The region byte of the town's static record.
std::uint8_t staticRegion(const Shared::DataMgr* rules, std::uint32_t town)
{
    // Town numbers come from stored entries, so they are checked against the table before use.
    // Missing rules or an unknown town give kNoRegion.
    return rules != nullptr && town < rules->towns.size() ? rules->towns[town].region : kNoRegion;
}

Core::WideString firstOf(const Shared::NameMgr* names, const Database::Trader* trader)
{
    Core::WideString text;
    traderFirstNameText(names, trader, text);
    return text;
}

Core::WideString lastOf(const Shared::NameMgr* names, const Database::Trader* trader)
{
    Core::WideString text;
    traderLastNameText(names, trader, text);
    return text;
}

// The trader's own convoy name of the number, or "ID_GUI_KONVOI".
Core::WideString convoyName(const Database::Trader* trader, std::uint32_t number)
{
    return T::ownConvoyName(trader, number);
}

} // namespace

// Does nothing without a state manager or when the window is already in the wanted state.
void UiProxyChronicle::setOpen(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || open == m_open) {
        return;
    }
    if (states->requestWindow(kWindow, open)) {
        // Follows the request only once it is granted, so a refused one leaves the flag as it was
        // and can be tried again.
        m_open = open;
    }
}

Database::World* UiProxyChronicle::world() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

const Shared::DataMgr* UiProxyChronicle::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

// Entries store a trader by network id, which the translation resolves to an object. The dynamic
// cast gives null when the id belongs to some other type of object, so callers must expect null.
const Database::Trader* UiProxyChronicle::traderOf(std::uint32_t networkId) const
{
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    return translation != nullptr ? dynamic_cast<const Database::Trader*>(translation->find(networkId)) : nullptr;
}

// Writes the text and time of one entry. A bad index or kind leaves both outputs alone, but a
// failure inside fill comes after they were written, so use them only when the result is true.
bool UiProxyChronicle::entryText(std::uint32_t index, Core::WideString& text, std::uint32_t& time) const
{
    const Database::World* current = world();
    if (current == nullptr || index >= current->chronicle().entries.size()) {
        return false;
    }
    const Database::ChronicleEntry& entry = current->chronicle().entries[index];
    // Guards the table lookup below, as the kind is used directly as an index.
    if (entry.kind >= kKindCount) {
        return false;
    }
    time = entry.step;
    // Kinds 62 and 65 have no template here; their cases in fill assign the whole text themselves.
    if (kTemplates[entry.kind] != nullptr) {
        text = Core::fromTextId(kTemplates[entry.kind]);
    }
    return fill(entry, text);
}

// Fills the template already in the text, or replaces it for some kinds. False means the entry
// can't be told, for example because its trader no longer resolves.
bool UiProxyChronicle::fill(const Database::ChronicleEntry& entry, Core::WideString& text) const
{
    const std::uint32_t a = entry.value;
    const std::uint16_t v = entry.word;
    // The word may be one 16-bit number or two separate bytes. 0x0503 splits into v0 = 3 and v1 =
    // 5.
    const std::uint8_t v0 = static_cast<std::uint8_t>(v & 0xFF);
    const std::uint8_t v1 = static_cast<std::uint8_t>(v >> 8);
    const std::uint8_t p = entry.extra;
    // Looked up for every kind, even where the value is a good, an amount or an index. The result
    // then means nothing, and those cases must not use it.
    const Database::Trader* trader = traderOf(a);
    const Shared::DataMgr* data = rules();
    const Shared::NameMgr* names = namesOf(m_client);

    switch (entry.kind) {
    case 0: case 1: case 2: case 3:
        T::fill(text, {T::pirate(names, p)});
        return true;
    // The word is split here: the low byte is the rank and the high byte a plain number, so 0x0503
    // gives rank 3 and the number 5.
    case 4: case 5: case 6: case 16: case 17: case 18: case 68:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {T::rank(v0), firstOf(names, trader), lastOf(names, trader), T::town(p), T::unsignedNumber(v1)});
        return true;
    case 7: case 8: case 12: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 37:
    case 60:
        T::fill(text, {T::town(p)});
        return true;
    case 9:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {T::rank(v0), firstOf(names, trader), lastOf(names, trader)});
        return true;
    // These templates take no values, so the text stays as loaded.
    case 10: case 59:
        return true;
    // The whole word is a region here, used for both the sovereign and the region name, while the
    // extra byte is the town.
    case 11:
        T::fill(text, {T::sovereign(v), T::region(v), T::town(p)});
        return true;
    case 13: case 14: case 15:
        T::fill(text, {T::sovereign(v), T::town(p)});
        return true;
    // Prefers the living trader's name. The fallback below rebuilds one from a seed of high byte,
    // low byte and the region of the entry's town, so that town serves both the name and the text.
    case 27: {
        if (trader != nullptr) {
            T::fill(text, {firstOf(names, trader), lastOf(names, trader), T::town(p)});
            return true;
        }
        // The trader is gone: the entry keeps the person's name bytes.
        const Shared::NameMgr::Seed seed{v1, v0, staticRegion(data, p)};
        Core::WideString first;
        Core::WideString last;
        firstNameText(names, seed, first);
        lastNameText(names, seed, last);
        T::fill(text, {first, last, T::town(p)});
        return true;
    }
    // Takes the same values as kind 27 but has no name bytes to fall back on, so a missing trader
    // means no text.
    case 28:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {firstOf(names, trader), lastOf(names, trader), T::town(p)});
        return true;
    // The word is a convoy number, and the name is looked up through its trader, so the trader
    // must resolve.
    case 29: case 32:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {T::pirate(names, p), convoyName(trader, v)});
        return true;
    case 30: case 33:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {T::pirate(names, p), firstOf(names, trader), lastOf(names, trader)});
        return true;
    // Same pirate byte as in the neighbouring kinds, but here the word is a town, so no trader is
    // needed.
    case 31: case 34:
        T::fill(text, {T::pirate(names, p), T::town(v)});
        return true;
    // Needs a trader with player data; one without it is treated like a missing trader.
    case 35: case 36:
        if (trader == nullptr || !trader->playerData) {
            return false;
        }
        T::fill(text, {convoyName(trader, v)});
        return true;
    // The extra byte is a town, and the sovereign is found through that town's region. Kinds 48 to
    // 57 differ in storing the region itself. Without a record for the town the template is
    // returned unfilled.
    case 38:
        if (data != nullptr && p < data->towns.size()) {
            T::fill(text, {T::sovereign(data->towns[p].region)});
        }
        return true;
    case 39: case 40: case 66:
        T::fill(text, {firstOf(names, trader), lastOf(names, trader), T::town(p)});
        return true;
    case 41: case 42:
        T::fill(text, {firstOf(names, trader), lastOf(names, trader), T::good(p)});
        return true;
    case 43:
        T::fill(text, {firstOf(names, trader), lastOf(names, trader)});
        return true;
    // The value is a sum of gold here, read as signed, and not a trader id.
    case 44:
        T::fill(text, {T::town(p), T::goldReward(static_cast<std::int32_t>(a))});
        return true;
    case 45:
        T::fill(text, {T::town(p)});
        return true;
    // The value is the number of a good here, so it goes to the goods name and not to the trader
    // lookup.
    case 46: case 47:
        T::fill(text, {T::town(p), T::good(a)});
        return true;
    case 48: case 49: case 50: case 51: case 52: case 53: case 55: case 56: case 57:
        T::fill(text, {T::sovereign(p)});
        return true;
    case 54:
        T::fill(text, {T::region(p), T::sovereign(p)});
        return true;
    // Names the first computer merchant whose home town lies in the entry's region. The name is
    // not stored but searched for on each call, so it can change with the world's trader list.
    // With no match it stays empty and the text is still filled.
    case 58: {
        Core::WideString name;
        if (const Database::World* current = world()) {
            for (const auto& candidate : current->traders()) {
                if (candidate == nullptr || candidate->kind != Database::Trader::kComputerMerchant) {
                    continue;
                }
                // A merchant without a home town counts as kNoRegion, so he matches only an entry
                // that holds that same value.
                const std::uint8_t home =
                    candidate->homeTown ? staticRegion(data, candidate->homeTown->index) : kNoRegion;
                if (home == p) {
                    name = T::traderName(names, candidate.get());
                    break;
                }
            }
        }
        T::fill(text, {name, T::sovereign(p)});
        return true;
    }
    case 61:
        T::fill(text, {T::town(p), [&] {
                           char id[96];
                           // Builds the text id from the value and the word: 2 and 5 give
                           // "ID_GUI_UNIVERSITY_SCIENC_2_5_NAME". Even the largest numbers fit
                           // well within the 96 characters.
                           std::snprintf(id, sizeof id, "ID_GUI_UNIVERSITY_SCIENC_%u_%u_NAME", a,
                                         static_cast<unsigned>(v));
                           return Core::fromTextId(id);
                       }()});
        return true;
    // The value is an index into the rule data's own chronicle texts. An index past the end or an
    // entry without a text id fails, since there is no template to fall back on.
    case 62: {
        if (data == nullptr || a >= data->chronicle.entries.size() || data->chronicle.entries[a].text.empty()) {
            return false;
        }
        text = Core::fromTextId(data->chronicle.entries[a].text.c_str());
        return true;
    }
    case 63:
        if (trader == nullptr) {
            return false;
        }
        T::fill(text, {T::traderName(names, trader), convoyName(trader, v), T::pirate(names, p)});
        return true;
    case 64:
        T::fill(text, {T::pirate(names, p), convoyName(trader, v)});
        return true;
    // The low byte of the word is the town, and the extra byte picks the warning. Number 3 uses
    // the goods text with the value as the amount. The rest wrap around: 7 gives 7 % 5 = 2, and 8
    // gives the plain text 3 without goods.
    case 65:
        if (p == kWarningWithGoods) {
            text = Core::fromTextId("ID_VIDEO_WARNING_3A");
            T::fill(text, {T::town(v0), T::goodsAmount(a)});
        } else {
            text = T::numbered("ID_VIDEO_WARNING_%ld", p % kWarningCount);
            T::fill(text, {T::town(v0)});
        }
        return true;
    // The extra byte picks a land route, whose two end towns go into the text along with the
    // trader's rank and name. It is checked against the route table first, because the rules may
    // hold fewer routes than a byte can number.
    case 67: {
        if (trader == nullptr || data == nullptr || p >= data->landRoutes.countryways.size()) {
            return false;
        }
        const auto& site = data->landRoutes.countryways[p];
        T::fill(text, {T::rank(v0), firstOf(names, trader), lastOf(names, trader), T::town(site.townA), T::town(site.townB)});
        return true;
    }
    // Kinds 0 to 68 all have a case above. A kind added to the table without one ends here and
    // yields no text.
    default:
        return false;
    }
}

} // namespace Client
