#pragma once
// The synchronised fields of traders, their offices, guilds, office balances, player data and missions (the forms: SyncFields.h).
#include "core/RefPtr.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/Traders/Office.h"
#include "database/Traders/Guild.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Mission.h"
#include "shared/Sync/SyncFields.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Database {

template <>
struct SyncBody<Trader> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Trader::kMoneyChanged)) {
            v.field(record.m_money);
        }
        if (v.has(bits, Trader::kRankChanged)) {
            v.field(record.m_rank);
        }
        if (v.has(bits, Trader::kReputationsChanged)) {
            reputations(record, v);
            v.field(record.m_overallReputation);
            if constexpr (V::kApplies) {
                record.m_overallReputation = std::clamp(record.m_overallReputation, 0.0f, 1.0f);
            }
        }
        if (v.has(bits, Trader::kStandingChanged)) {
            // Stored as sent: a pirate clan's holds the day it became known.
            v.field(record.m_standing);
        }
        if (v.has(bits, Trader::kPirateInfoChanged)) {
            const auto present = v.template value<std::uint8_t>(record.m_pirateInfo ? 1 : 0);
            if (present == 1) {
                Core::RefPtr<PirateInfo> info = record.m_pirateInfo;
                if constexpr (V::kReads) {
                    // A trader without one reads the values into a record of its own.
                    if (!info) {
                        info = Core::makeRef<PirateInfo>();
                    }
                }
                v.field(info->m_clanValue, info->m_foundingStep, info->m_endValue, info->m_fourthValue);
                v.field(info->m_cell.x, info->m_cell.y);
                v.id(info->m_record);
            }
        }
        if (v.has(bits, Trader::kByteIChanged)) {
            v.field(record.m_byteI);
        }
        v.done(record);
    }

private:
    static constexpr std::int32_t kMinOfficeStanding = 0;
    static constexpr std::int32_t kMaxOfficeStanding = 1000;

    template <class V>
    static void reputation(ReputationEntry& entry, V& v)
    {
        v.ref(entry.town);
        v.field(entry.value, entry.officeStanding, entry.factor);
    }

    // A reader's entry: the town the id names (the checker resolves it too), then the values.
    // An id the reader does not hold refuses the stream; 0 names no town.
    template <class V>
    static void readReputation(ReputationEntry& entry, V& v)
    {
        const auto id = v.template value<std::uint32_t>(0);
        if (id != 0 && !v.failed()) {
            const bool mapped = static_cast<std::int32_t>(id) > 0;
            entry.town = mapped ? dynamic_cast<Town*>(v.translation().find(id)) : nullptr;
            if (!entry.town) {
                v.in().refuse(Shared::ActionStreamError::UnknownRecord);
            }
        }
        const auto value = v.template value<std::int32_t>(0);
        const auto second = v.template value<std::uint32_t>(0);
        const auto factor = v.template value<float>(0.0f);
        entry.value = value;
        entry.officeStanding = second;
        entry.factor = factor;
    }

    // The writer sends the list as it stands; a reader finds each town's entry (made when
    // missing) and keeps its values within their ranges. A town id the reader does not hold
    // refuses the stream; an entry without a town (id 0) is read and dropped.
    template <class V>
    static void reputations(Trader& record, V& v)
    {
        auto& list = record.m_reputations;
        const auto n = v.template count<std::int32_t>(list.size(), 16);
        for (std::int32_t i = 0; i < n; ++i) {
            if constexpr (V::kReads) {
                ReputationEntry read;
                readReputation(read, v);
                if constexpr (V::kApplies) {
                    if (read.town) {
                        ReputationEntry& entry = record.entryOf(read.town.get());
                        entry.value = std::clamp(read.value, ReputationEntry::kMinValue, ReputationEntry::kMaxValue);
                        // The office standing is a signed figure of 0 to 1000.
                        entry.officeStanding = static_cast<std::uint32_t>(std::clamp(
                            static_cast<std::int32_t>(read.officeStanding), kMinOfficeStanding, kMaxOfficeStanding));
                        entry.factor =
                            std::clamp(read.factor, ReputationEntry::kMinFactor, ReputationEntry::kMaxFactor);
                    }
                }
            } else {
                ReputationEntry none;
                const auto& entry = list[static_cast<std::size_t>(i)];
                reputation(entry ? *entry : none, v);
            }
        }
    }
};

// The office's body is its settings, driven by their own 16-bit word.
template <>
struct SyncBody<Office> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        using Settings = OfficeSettings;
        Settings& settings = record.settings;
        const auto bits = v.template word<std::uint16_t>(settings.changeMask);
        for (std::uint32_t slot = 0; slot < Settings::kSlotCount; ++slot) {
            if (v.has(bits, std::uint32_t{Settings::kSlotChanged} << slot)) {
                v.field(settings.slotGood[slot], settings.efficiency[slot], settings.worker[slot]);
            }
        }
        for (std::uint32_t slot = 0; slot < Settings::kSlotCount; ++slot) {
            if (v.has(bits, std::uint32_t{Settings::kWorkerMaxChanged} << slot)) {
                v.field(settings.workerMax[slot]);
            }
        }
        if (v.has(bits, Settings::kHousesChanged)) {
            v.field(settings.houses);
        }
        if (v.has(bits, Settings::kShortBChanged)) {
            v.field(settings.shortB);
        }
        if (v.has(bits, Settings::kRentersChanged)) {
            for (std::uint32_t& renters : settings.renters.values) {
                v.field(renters);
            }
        }
        if (v.has(bits, Settings::kByteAChanged)) {
            v.field(settings.byteA); // the guards
        }
        // The clients' views read the settings' word as they read a record's.
        if constexpr (V::kApplies) {
            settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | bits);
        }
        v.clear(settings.changeMask);
        v.done(record);
    }
};

template <>
struct SyncBody<Guild> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Guild::kChangePrivileges)) {
            auto& members = record.m_members;
            const auto n = v.template count<std::int32_t>(members.size(), 8);
            for (std::int32_t i = 0; i < n; ++i) {
                if constexpr (V::kReads) {
                    // A reader finds the trader's entry (made when missing); an entry for a
                    // trader it does not know is read and dropped.
                    Core::RefPtr<Trader> trader;
                    std::uint32_t privileges = 0;
                    member(trader, privileges, v);
                    if constexpr (V::kApplies) {
                        if (trader) {
                            record.getOrAddMember(trader.get()).privileges = privileges;
                        }
                    }
                } else {
                    const GuildMember none;
                    const auto& entry = members[static_cast<std::size_t>(i)];
                    const GuildMember& listed = entry ? *entry : none;
                    member(listed.trader, listed.privileges, v);
                }
            }
        }
        v.done(record);
    }

private:
    template <class T, class P, class V>
    static void member(T& trader, P& privileges, V& v)
    {
        v.known(trader);
        v.field(privileges);
    }
};

template <>
struct SyncBody<OfficeBalance> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
            if (v.has(bits, OfficeBalance::categoryBit(k))) {
                auto& category = record.m_categories[k];
                v.field(category[OfficeBalance::kTotalSum], category[OfficeBalance::kRecentSum]);
            }
        }
        if (v.has(bits, OfficeBalance::kBytePairChanged)) {
            v.field(record.m_bytePair[0], record.m_bytePair[1]);
        }
        if (v.has(bits, OfficeBalance::kValueCChanged)) {
            v.field(record.m_valueC);
        }
        if (v.has(bits, OfficeBalance::kValueAChanged)) {
            v.field(record.m_valueA);
        }
        v.done(record);
    }
};

template <>
struct SyncBody<PlayerData> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, PlayerData::kStatusChanged)) {
            // The block as its own save form has it: its layout byte, then the block.
            v.template value<std::uint8_t>(PlayerStatus::kLayoutVersion);
            PlayerStatus status = record.m_status;
            v.field(status.total, status.word3, status.word4, status.word5, status.factor);
            if constexpr (V::kApplies) {
                record.setStatusBlock(status);
            }
        }
        if (v.has(bits, PlayerData::kValueAChanged)) {
            v.field(record.m_valueA);
        }
        if (v.has(bits, PlayerData::kElderManCandidateChanged)) {
            const auto flag = v.template value<std::uint8_t>(record.m_elderManCandidate != 0 ? 1 : 0);
            if constexpr (V::kApplies) {
                record.m_elderManCandidate = flag == 1 ? 1 : 0;
            }
        }
        if (v.has(bits, PlayerData::kCandidaciesChanged)) {
            const auto mask = v.template value<std::uint32_t>(townMask(record.m_candidacies));
            if constexpr (V::kApplies) {
                takeCandidacies(record, mask, v.translation());
            }
        }
        if (v.has(bits, PlayerData::kMissionsChanged)) {
            for (std::uint32_t& missions : record.m_missionsCompleted) {
                v.field(missions);
            }
        }
        if (v.has(bits, PlayerData::kByteCChanged)) {
            v.field(record.m_byteC);
        }
        if (v.has(bits, PlayerData::kByteDChanged)) {
            v.field(record.m_byteD);
        }
        if (v.has(bits, PlayerData::kTownFlagsChanged)) {
            // One word per town: the list is made that long with the record, and a client's copy
            // is the server's save form, so both sides walk the same words.
            for (std::uint32_t& word : record.m_townFlags) {
                v.field(word);
            }
        }
        if (v.has(bits, PlayerData::kByteEChanged)) {
            v.field(record.m_byteE);
        }
        if (v.has(bits, PlayerData::kValueCChanged)) {
            v.field(record.m_valueC);
        }
        if (v.has(bits, PlayerData::kRegionSharesChanged)) {
            for (std::uint32_t region = 0; region < Database::kRegionCount; ++region) {
                const auto share = v.template value<std::uint8_t>(record.m_regionShares[region]);
                // Through the setter, which keeps a share at 100 at most.
                if constexpr (V::kApplies) {
                    record.setRegionShare(region, share);
                }
            }
        }
        if (v.has(bits, PlayerData::kCartsChanged)) {
            auto& carts = record.m_cartsPerTown;
            const auto n = v.template count<std::int32_t>(carts.size(), 2);
            v.resize(carts, static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                v.field(v.at(carts, static_cast<std::size_t>(i)));
            }
        }
        v.done(record);
    }

private:
    static constexpr std::uint32_t kMaskTowns = 32;

    // Bit i for the candidacy in town i; towns beyond the word's bits are not told.
    static std::uint32_t townMask(const RecordArray<Town>& towns)
    {
        std::uint32_t mask = 0;
        for (const auto& town : towns) {
            if (town && town->index < kMaskTowns) {
                mask |= 1u << town->index;
            }
        }
        return mask;
    }

    // Towns whose bit is clear leave the candidacies, the known towns whose bit is set join
    // them, by their index.
    static void takeCandidacies(PlayerData& record, std::uint32_t mask, const Shared::Translation& translation)
    {
        const RecordArray<Town> held = record.m_candidacies;
        for (const auto& town : held) {
            if (town && (town->index >= kMaskTowns || (mask & (1u << town->index)) == 0)) {
                record.removeTown(town.get());
            }
        }
        std::array<Town*, kMaskTowns> joining = {};
        translation.forEachRecord([&](std::uint32_t, Data& known) {
            auto* town = dynamic_cast<Town*>(&known);
            if (town != nullptr && town->index < kMaskTowns && (mask & (1u << town->index)) != 0) {
                joining[town->index] = town;
            }
        });
        for (Town* town : joining) {
            if (town != nullptr) {
                record.addTown(town);
            }
        }
    }
};

template <>
struct SyncBody<Mission> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Mission::kStateChanged)) {
            v.field(record.m_state);
        }
        // The objects' word follows always, even when it is 0.
        MissionObjects& objects = record.m_objects;
        const auto more = v.template word<std::uint32_t>(objects.changeWord);
        if (v.has(more, MissionObjects::kListAChanged)) {
            recordList(objects.listA, v);
        }
        if (v.has(more, MissionObjects::kListBChanged)) {
            recordList(objects.listB, v);
        }
        if (v.has(more, MissionObjects::kListCChanged)) {
            recordList(objects.listC, v);
        }
        if (v.has(more, MissionObjects::kListDChanged)) {
            valueList(objects.listD, v);
        }
        if (v.has(more, MissionObjects::kListEChanged)) {
            valueList(objects.listE, v);
        }
        if (v.has(more, MissionObjects::kTownConditionChanged)) {
            v.field(objects.townCondition.word);
        }
        if (v.has(more, MissionObjects::kValueChanged)) {
            v.field(objects.value);
        }
        if (v.has(more, MissionObjects::kThirdValueChanged)) {
            v.field(objects.thirdValue);
        }
        if constexpr (V::kApplies) {
            objects.changeWord |= more;
        }
        v.clear(objects.changeWord);
        v.done(record);
    }

private:
    // The records' id fields, 0 for an empty slot; the list read replaces the old one, an id the
    // reader does not know giving an empty slot.
    template <class V>
    static void recordList(RecordArray<Dataset>& list, V& v)
    {
        const auto n = v.template count<std::uint32_t>(list.size(), 4);
        v.resize(list, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The checker reads into a slot of its own.
            constexpr bool kOwnSlot = !V::kReads || V::kApplies;
            Core::RefPtr<Dataset> scratch;
            v.id(kOwnSlot && i < list.size() ? list[i] : scratch);
        }
    }

    template <class V>
    static void valueList(std::vector<std::uint32_t>& list, V& v)
    {
        const auto n = v.template count<std::int32_t>(list.size(), 4);
        v.resize(list, static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            v.field(v.at(list, static_cast<std::size_t>(i)));
        }
    }
};

} // namespace Database
