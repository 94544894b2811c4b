#pragma once
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/Towns/Town.h"
#include "database/Traders/FamilyBlock.h"
#include "database/Traders/Logbook.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/Traders/PlayerStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Database {

// What a trader holds while a person plays it: names, candidacies, counters, statistics,
// logbook, family and the player's figures per region, town and good.
class PlayerData : public Record<PlayerData> {
public:
    static constexpr const char* kTypeName = "PlayerData";
    static constexpr std::uint32_t kTypeVersion = 14;

    // Change bits.
    static constexpr std::uint32_t kStatusChanged = 0x1;
    static constexpr std::uint32_t kValueAChanged = 0x2;
    static constexpr std::uint32_t kElderManCandidateChanged = 0x4;
    static constexpr std::uint32_t kCandidaciesChanged = 0x8;
    static constexpr std::uint32_t kMissionsChanged = 0x10;
    static constexpr std::uint32_t kByteCChanged = 0x20;
    static constexpr std::uint32_t kByteDChanged = 0x40;
    static constexpr std::uint32_t kTownFlagsChanged = 0x80;
    static constexpr std::uint32_t kByteEChanged = 0x100;
    static constexpr std::uint32_t kValueCChanged = 0x200; // the tip-shown word
    static constexpr std::uint32_t kRegionSharesChanged = 0x400;
    static constexpr std::uint32_t kCartsChanged = 0x800;

    static constexpr std::uint32_t kMissionCategories = 6;
    static constexpr std::uint32_t kQuickSlotCount = 10;
    static constexpr std::uint32_t kPriceSets = 2;
    static constexpr std::uint32_t kCartTowns = 40;
    // Town flags of layouts before 9, and of layout 10.
    static constexpr std::uint32_t kFixedTownFlags = 32;
    static constexpr std::uint8_t kMenaceLimit = 70;
    // A menace counter at this or above starts again from 0 after any menace.
    static constexpr std::uint8_t kMenaceCounterReset = 30;
    static constexpr std::uint8_t kMaxRegionShare = 100; // percent
    // Bit of byte C, the status byte: the trader is the world's elder man.
    static constexpr std::uint8_t kElderManStatus = 0x2;

    using RegionBytes = std::array<std::uint8_t, kRegionCount>;
    using PriceFactors = std::array<std::array<float, kGoodCount>, kPriceSets>;

    // One zero town flag per town of the rule data, 40 zero cart counts.
    PlayerData();
    ~PlayerData() override;

    // Stores the bytes and copies the names, clears byte C and the family's values, and gives
    // every region the menace limit 70 and the counter 0.
    void initialize(std::uint8_t byteA, std::uint8_t byteB, std::u16string_view firstName,
                    std::u16string_view secondName, std::uint8_t byteF);

    // Towns where the player stands for mayor; a town is listed once.
    void addTown(Town* town);
    // Moves the last candidacy into the removed one's place.
    void removeTown(Town* town);
    const RecordArray<Town>& candidacies() const { return m_candidacies; }

    // A slot past the end extends the names with empty slots.
    void setCustomName(std::uint16_t slot, std::u16string_view text);
    // Null for an empty slot or one past the end.
    const Core::WideString* customName(std::size_t slot) const;
    std::size_t customNameSlots() const { return m_customNames.size(); }

    // Ignored for a town past the end; callers OR new bits into the old word.
    void setTownFlags(std::uint32_t town, std::uint32_t word);
    std::uint32_t townFlags(std::uint32_t town) const { return town < m_townFlags.size() ? m_townFlags[town] : 0; }
    std::size_t townFlagCount() const { return m_townFlags.size(); }

    // Only a difference outside the fifth word replaces the snapshot.
    void setStatusBlock(const PlayerStatus& status);
    const PlayerStatus& statusBlock() const { return m_status; }

    bool canMenace(std::uint32_t region) const;
    // After a menace in the region: a success, or a counter at 30 or above, starts the counter
    // again from 0; after a failure below 30 it falls by 30 from the lower of counter and limit,
    // at most to 0.
    void updateMenaceCounter(std::uint32_t region, bool succeeded);
    std::uint8_t menaceLimit(std::uint32_t region) const { return region < kRegionCount ? m_menaceLimits[region] : 0; }
    std::uint8_t menaceCounter(std::uint32_t region) const
    {
        return region < kRegionCount ? m_menaceCounters[region] : 0;
    }
    void setMenaceCounter(std::uint32_t region, std::uint8_t counter);
    void setMenaceLimit(std::uint32_t region, std::uint8_t limit);

    // Shares above 100 percent store 100; a region past the last changes nothing.
    void setRegionShare(std::uint32_t region, std::uint8_t percent);
    std::uint8_t regionShare(std::uint32_t region) const { return region < kRegionCount ? m_regionShares[region] : 0; }

    // 0 for a town past the end.
    std::uint16_t getCartCount(std::uint32_t town) const
    {
        return town < m_cartsPerTown.size() ? m_cartsPerTown[town] : 0;
    }
    // Ignored for a town past the end.
    void setCartCount(std::uint16_t count, std::uint32_t town);
    std::size_t cartTownCount() const { return m_cartsPerTown.size(); }

    // Null for an empty slot or a slot past the last.
    Convoy* convoyInSlot(std::uint32_t slot) const
    {
        return slot < kQuickSlotCount ? m_quickSlots[slot].get() : nullptr;
    }
    void setConvoyInSlot(std::uint32_t slot, Convoy* convoy);

    std::uint32_t firstFreeChildSlot() const { return m_family.firstFreeChildSlot(); }
    FamilyBlock& family() { return m_family; }
    const FamilyBlock& family() const { return m_family; }

    PlayerStatistics& statistics() { return m_statistics; }
    const PlayerStatistics& statistics() const { return m_statistics; }
    Logbook& logbook() { return m_logbook; }
    const Logbook& logbook() const { return m_logbook; }

    // Counts a succeeded mission of a category (0..5).
    void addCompletedMission(std::uint32_t category);
    std::uint32_t missionsCompleted(std::uint32_t category) const
    {
        return category < kMissionCategories ? m_missionsCompleted[category] : 0;
    }

    // Factors of the standard price of each good, one set per kind of order.
    float priceFactor(std::uint32_t set, std::uint32_t good) const;
    void setPriceFactor(std::uint32_t set, std::uint32_t good, float factor);
    const PriceFactors& priceFactors() const { return m_priceFactors; }

    const Core::WideString& firstName() const { return m_firstName; }
    const Core::WideString& secondName() const { return m_secondName; }

    std::uint64_t valueA() const { return m_valueA; }
    // The rules store a new figure.
    void setValueA(std::uint64_t value);
    std::uint32_t valueB() const { return m_valueB; }
    void setValueB(std::uint32_t value) { m_valueB = value; }
    std::uint32_t valueC() const { return m_valueC; }
    void setValueC(std::uint32_t value) { store(m_valueC, value, kValueCChanged); }
    std::uint32_t valueD() const { return m_valueD; }
    void setValueD(std::uint32_t value) { m_valueD = value; }
    std::uint8_t byteA() const { return m_byteA; }
    std::uint8_t byteB() const { return m_byteB; }
    std::uint8_t byteC() const { return m_byteC; }
    void setByteC(std::uint8_t value) { store(m_byteC, value, kByteCChanged); }
    // Both sides set the elder man's bit of byte C through the same shared action: no change bit.
    void setElderManStatus() { m_byteC = static_cast<std::uint8_t>(m_byteC | kElderManStatus); }
    std::uint8_t byteD() const { return m_byteD; }
    void setByteD(std::uint8_t value) { store(m_byteD, value, kByteDChanged); }
    std::uint8_t byteE() const { return m_byteE; }
    void setByteE(std::uint8_t value) { store(m_byteE, value, kByteEChanged); }
    std::uint8_t byteF() const { return m_byteF; }
    bool isElderManCandidate() const { return m_elderManCandidate != 0; }
    void setElderManCandidate(std::uint8_t value) { store(m_elderManCandidate, value, kElderManCandidateChanged); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::Stored;
        v.base(self);
        v.field(self.m_candidacies, self.m_firstName, self.m_secondName, self.m_valueA, self.m_valueB, self.m_valueD,
                self.m_byteA, self.m_byteC, self.m_elderManCandidate, self.m_missionsCompleted, self.m_customNames,
                self.m_byteD);
        if (version == 9 || version >= 11) {
            v.field(self.m_townFlags);
        } else {
            v.convert(self, Stored<FixedTownFlags>{},
                      [](auto& player, const auto& stored) { player.takeTownFlags(stored); });
        }
        v.field(self.m_byteE, self.m_statistics, self.m_valueC, self.m_logbook.entries, self.m_byteF, self.m_status);
        if (version >= 5) {
            v.field(self.m_priceFactors);
        } else if (version >= 3) {
            v.convert(self, Stored<IntegerPrices>{},
                      [](auto& player, const auto& stored) { player.takePrices(stored); });
        } else {
            if (version == 1) {
                v.skip(Stored<std::uint8_t>{});
                for (int i = 0; i < kDroppedWords; ++i) {
                    v.skip(Stored<std::uint32_t>{});
                }
            }
            v.onLoad(self, [](auto& player) { player.m_priceFactors = neutralFactors(); });
        }
        if (version <= 6) {
            v.onLoad(self, [](auto& player) { player.makeFactorsPositive(); });
        }
        if (version >= 4) {
            v.field(self.m_family);
        }
        v.since(version, 6, self.m_menaceLimits, defaultMenaceLimits());
        v.since(version, 6, self.m_menaceCounters, RegionBytes{});
        v.since(version, 8, self.m_quickSlots);
        v.since(version, 10, self.m_regionShares, RegionBytes{});
        v.since(version, 13, self.m_cartsPerTown);
        v.since(version, 14, self.m_byteB, std::uint8_t{0});
    }

private:
    friend struct SyncBody<PlayerData>;

    using FixedTownFlags = std::array<std::uint32_t, kFixedTownFlags>;
    using IntegerPrices = std::array<std::array<std::int32_t, kGoodCount>, kPriceSets>;
    // Layout 1 kept values in place of the factors that later layouts drop.
    static constexpr int kDroppedWords = 19;

    template <class T>
    void store(T& member, T value, std::uint32_t bit)
    {
        if (member != value) {
            member = value;
            markChanged(bit);
        }
    }

    static RegionBytes defaultMenaceLimits();
    static PriceFactors neutralFactors();
    void takeTownFlags(const FixedTownFlags& stored);
    // Integer prices as factors of the standard prices.
    void takePrices(const IntegerPrices& stored);
    void makeFactorsPositive();

    RecordArray<Town> m_candidacies;
    Core::WideString m_firstName;
    Core::WideString m_secondName;
    std::uint64_t m_valueA = 0;
    std::uint32_t m_valueB = 0;
    std::uint8_t m_byteA = 0;
    std::uint8_t m_byteB = 0;
    std::uint8_t m_byteC = 0;
    std::uint8_t m_elderManCandidate = 0;
    std::array<std::uint32_t, kMissionCategories> m_missionsCompleted = {};
    std::vector<std::shared_ptr<Core::WideString>> m_customNames; // convoy names; a slot may be empty
    std::uint8_t m_byteD = 0;
    std::uint8_t m_byteE = 0;
    std::vector<std::uint32_t> m_townFlags; // bit words by town index
    std::uint32_t m_valueC = 0;
    PlayerStatistics m_statistics;
    Logbook m_logbook;
    std::uint8_t m_byteF = 0;
    PlayerStatus m_status;
    std::uint32_t m_valueD = 0;
    PriceFactors m_priceFactors = {};
    FamilyBlock m_family;
    RegionBytes m_menaceLimits = defaultMenaceLimits();
    RegionBytes m_menaceCounters = {};
    RegionBytes m_regionShares = {}; // percent
    std::array<Core::RefPtr<Convoy>, kQuickSlotCount> m_quickSlots;
    std::vector<std::uint16_t> m_cartsPerTown; // by town index
};

} // namespace Database
