#pragma once
#include "database/Record.h"
#include "database/RecordArray.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/ReputationEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {

class Convoy;
class Guild;
class Hideout;
class Office;
class PirateInfo;
class PlayerData;
class TownSiteSet;
class Trek;
class World;

// A merchant house or a pirate clan: a human player's company, a computer merchant or pirates.
// It owns convoys, trading offices and land treks, belongs to guilds, keeps a reputation per
// town and a standing, and holds money (merchants) or clan points (pirates) in one word.
class Trader : public Record<Trader> {
public:
    static constexpr const char* kTypeName = "Trader";
    static constexpr std::uint32_t kTypeVersion = 2;

    // Kinds, as the creating actions pass them.
    static constexpr std::uint32_t kTownTrader = 0;
    static constexpr std::uint32_t kComputerMerchant = 1;
    static constexpr std::uint32_t kFirstPirateKind = 2;
    static constexpr std::uint32_t kLastPirateKind = 4;
    static constexpr std::uint32_t kHumanPlayer = 5;

    // Change bits.
    static constexpr std::uint32_t kMoneyChanged = 0x1;
    static constexpr std::uint32_t kRankChanged = 0x2;
    static constexpr std::uint32_t kReputationsChanged = 0x4; // also the overall reputation
    static constexpr std::uint32_t kStandingChanged = 0x8;
    static constexpr std::uint32_t kPirateInfoChanged = 0x10;
    static constexpr std::uint32_t kByteIChanged = 0x20;

    // A pirate's points: earned ones in the high half of the money word, converted ones in the
    // low half; conversion goes in steps.
    static constexpr std::int32_t kMaxEarnedPoints = 30000;
    static constexpr std::uint32_t kPointStep = 500;
    // The region of a trader without a home town.
    static constexpr std::uint8_t kNoHomeRegion = 3;
    // Kinds of money movement that the player's day values count (1 to 6).
    static constexpr std::uint32_t kFirstCountedMoneyKind = 1;
    static constexpr std::uint32_t kLastCountedMoneyKind = 6;

    Trader();
    ~Trader() override;

    // A merchant: lives in the home town, in its world; a human player has player data.
    void initialize(Town* homeTown, std::uint32_t kind, const NameBytes& nameBytes, PlayerData* playerData);
    // Pirates: live in the hideout, in its world.
    void initializePirate(Hideout* hideout, std::uint32_t kind, const NameBytes& nameBytes, PirateInfo* pirateInfo);

    // The office in the town, searching from the last; null when there is none.
    Office* findOffice(const Town* town) const;
    Office* findOfficeByTownId(std::uint32_t townId) const;

    // Counts the amount in the player's day values under its kind (1 to 6), then adds it to the
    // money, which stays within the 32-bit range instead of wrapping.
    void addMoney(std::int32_t amount, std::uint32_t kind);
    std::int32_t money() const { return m_money; }

    // Pirates: adds earned points (the amount's low 16 bits); beyond kMaxEarnedPoints the excess
    // is taken off the converted points, at most down to 0.
    void addPoints(std::int32_t amount);
    // Pirates: converts earned points in whole steps of kPointStep; answers the steps taken.
    // Earned points below the converted ones set the converted ones back to them.
    std::uint32_t takePointSteps();
    // Pirates: the whole points word as given; marked changed only when it changes.
    void setPointsWord(std::int32_t word);
    std::uint16_t earnedPoints() const { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(m_money) >> 16); }
    std::uint16_t convertedPoints() const { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(m_money)); }

    // Null when the trader has met the town nowhere yet.
    const ReputationEntry* findReputationEntry(const Town* town) const;
    // The town's entry, created (all values 0, no change bit) when missing.
    const ReputationEntry& getReputationEntry(Town* town) { return entryOf(town); }
    // The same, except that a new entry marks the reputations' bit.
    void meetTown(Town* town);
    // Each of these creates the town's entry when missing, keeps the values within their ranges
    // and marks the reputations' bit.
    void setReputation(Town* town, std::int32_t value);
    void changeReputation(Town* town, std::int32_t delta);
    void setReputationFactor(Town* town, float factor);
    void setOfficeStanding(Town* town, std::uint32_t standing);
    // Every negative reputation becomes 0, without a change bit; the second marks the
    // reputations' bit when one was negative.
    void clearNegativeReputations();
    void forgiveNegativeReputations();
    // The sum of the negative reputations in thousandths.
    float getNegativeReputationTotal() const;
    const std::vector<std::shared_ptr<ReputationEntry>>& reputations() const { return m_reputations; }

    // A guild is listed once.
    void addGuild(Guild* guild);

    // Standing 0..1.
    void changeStanding(float delta);
    // Only pirates take a standing as it is given.
    void setStanding(float value);
    float standing() const { return m_standing; }

    // The rank (0..9), the index into the rule tables' rank table.
    std::uint8_t rank() const { return m_rank; }
    std::uint8_t byteI() const { return m_byteI; } // 1 for a trader loaded from a body of layout 0
    // Both mark their bit when the byte changes.
    void setRank(std::uint8_t value);
    void setByteI(std::uint8_t value);
    // 0..1; goes with the reputations: marks their bit even when the value stays.
    float overallReputation() const { return m_overallReputation; }
    void setOverallReputation(float value);

    // Pirates'; null for merchants.
    const PirateInfo* pirateInfo() const { return m_pirateInfo.get(); }
    // Both mark the info's bit when the info changes.
    void setPirateInfo(PirateInfo* info);
    void notePirateAttack(std::uint32_t step, SeaMapCell cell);
    // The clan's info leaves the trader (its bit marked when there was one).
    Core::RefPtr<PirateInfo> takePirateInfo();

    // The home town's region; kNoHomeRegion without one.
    std::uint8_t getHomeRegion() const;
    // Marks the site of every town where one of the trader's offices stands.
    void collectPresenceSites(TownSiteSet& sites) const;

    // Breaks the cycles through the trader: gives up its convoys, offices and treks, its world
    // and places, guilds, reputations, player data and pirate info.
    void destroyContents();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.world, self.convoys, self.offices);
        v.since(version, 2, self.treks);
        v.field(self.homeTown, self.hideout, self.nameBytes, self.kind, self.m_money, self.m_rank);
        v.since(version, 1, self.m_byteI, std::uint8_t{1});
        v.field(self.guilds, self.m_reputations, self.m_overallReputation, self.m_standing, self.playerData,
                self.m_pirateInfo);
    }

    Core::RefPtr<World> world; // the world of the home town or hideout
    RecordArray<Convoy> convoys;
    RecordArray<Office> offices; // one per town at most
    RecordArray<Trek> treks;
    Core::RefPtr<Town> homeTown; // merchants
    Core::RefPtr<Hideout> hideout; // pirates
    NameBytes nameBytes;
    std::uint32_t kind = kTownTrader;
    RecordArray<Guild> guilds;
    Core::RefPtr<PlayerData> playerData; // a human player's

private:
    friend struct SyncBody<Trader>;

    ReputationEntry& entryOf(Town* town);
    void setPointHalves(std::uint16_t earned, std::uint16_t converted);

    std::int32_t m_money = 0; // merchants: money; pirates: points
    std::uint8_t m_rank = 0;
    std::uint8_t m_byteI = 0;
    std::vector<std::shared_ptr<ReputationEntry>> m_reputations; // one per town met
    float m_overallReputation = 0.0f;
    float m_standing = 0.0f;
    Core::RefPtr<PirateInfo> m_pirateInfo;
};

// Whether the trader is there and played by a person.
inline bool isHumanPlayer(const Trader* trader) { return trader != nullptr && trader->kind == Trader::kHumanPlayer; }

} // namespace Database
