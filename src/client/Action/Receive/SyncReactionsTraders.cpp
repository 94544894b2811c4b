// What the client does once the change synchronisation has stored a trader, an office, an office
// balance, a guild, a player's data, a mission, a sea battle, a battle ship, a value table or the
// world's research: the GUI signals, videos, hints and notices of each, and the change bits its
// kind sets only on a difference.
#include "client/Action/Receive/SyncReactionsTraders.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/MainApp.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/SeaMap/Hideout.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/Research.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/Translation.h"

#include <algorithm>

namespace Client {

namespace {

// Traders.
// A new rank of 1 to 9 is spoken as event rank + 11; above rank 3 the advisor gives hint 4.
constexpr std::uint8_t kFirstSpokenRank = 1;
constexpr std::uint8_t kLastSpokenRank = 9;
constexpr std::uint32_t kRankSpeechBase = 11;
constexpr std::uint8_t kRankHintAbove = 3;
constexpr std::uint32_t kHintRank = 4;
// The home town's share nears the resident merchant's, and the hint that the reputation would
// carry more.
constexpr float kNearResidentShare = 0.9f;
constexpr std::uint32_t kVideoNearResident = 14;
constexpr std::uint32_t kHintReputation = 5;
constexpr float kReputationScale = 1000.0f;
// A share above a quarter in a town without an office of the player.
constexpr float kForeignShare = 0.25f;
constexpr std::uint32_t kVideoForeignShare = 15;
// A pirate clan gained a share of the sea.
constexpr std::uint32_t kSpeechClanShare = 1;
constexpr std::uint32_t kHintClanShare = 14;
// Compared with the trader's kind field, so that the speech and hint for a clan's share are given
// for traders of kind 2 alone.
constexpr std::uint32_t kClanKind = 2;

// Offices and their balances.
constexpr std::uint32_t kOfficeTownChange = 2;

// Player data, missions, battles, research.
constexpr std::uint32_t kMissionTownChange = 3;
constexpr std::uint32_t kBattleOutcomeChange = 2;

// True as soon as one bit is shared, so a mask of several bits, such as kValues in the research
// reaction, asks whether any of them arrived.
bool has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }

// Takes back the bits that the entry marked although their values stayed, unless they were
// marked before it.
void takeBack(Database::Data& record, std::uint32_t before, std::uint32_t unchanged)
{
    // With before 0x2 and unchanged 0x6 only 0x4 is cleared: 0x2 was marked by an earlier change,
    // which must not be lost because this entry repeated the value.
    record.clearChangeBits(unchanged & ~before);
}

// The bit when the values are equal.
template <class T>
std::uint32_t sameAs(std::uint32_t bit, const T& before, const T& after)
{
    // The result says nothing about whether the group arrived. Callers therefore either test the
    // received bit first or mask the collected bits with the received word before taking them
    // back.
    return before == after ? bit : 0;
}

// The record's network id as the signals carry it, -1 when the client does not map it.
std::int32_t mappedId(ClientData& client, const Database::Data& record)
{
    // A missing translation and an id of 0 both end as -1, so signals can still be sent for a
    // record that has no id.
    const Shared::Translation* translation = client.getTranslation();
    const std::uint32_t id = translation != nullptr ? translation->idOf(record) : 0;
    return id != 0 ? static_cast<std::int32_t>(id) : -1;
}

// Finds the town behind an id from the body. It gives null without a translation, for id 0, for
// ids that are negative when read as signed (0xFFFFFFFF for example), and for an id that belongs
// to a record other than a town.
Database::Town* townOf(const Shared::Translation* translation, std::uint32_t id)
{
    if (translation == nullptr || id == 0 || static_cast<std::int32_t>(id) < 0) {
        return nullptr;
    }
    return dynamic_cast<Database::Town*>(translation->find(id));
}

// One reputation entry as the body carries it.
struct ReceivedReputation {
    // Stays null when the id does not resolve to a town; such entries are dropped from the list.
    Database::Town* town = nullptr;
    float share = 0.0f;
};

// The reputation list of a trader's body (which the reading checked).
std::vector<ReceivedReputation> receivedReputations(const Shared::Translation* translation,
                                                    std::span<const std::uint8_t> body)
{
    // The stored record does not show which entries the body carried, so the list is read a second
    // time from the raw bytes. The groups ahead of it must be stepped over with exactly the widths
    // they have there.
    std::vector<ReceivedReputation> entries;
    Shared::ActionReader in(body, Serialization::ReadMode::Checked);
    const std::uint32_t bits = in.u32();
    // The money word and the rank byte are present only when their bits are set. Skipping one that
    // is absent, or missing one that is present, would shift every later read, the count included.
    if (has(bits, Database::Trader::kMoneyChanged)) {
        in.u32();
    }
    if (has(bits, Database::Trader::kRankChanged)) {
        in.u8();
    }
    if (!has(bits, Database::Trader::kReputationsChanged)) {
        return entries;
    }
    const std::uint32_t n = in.u32();
    // The count comes from the body, so the loop also stops at the first failed read; a count
    // larger than the data cannot keep it running.
    for (std::uint32_t i = 0; i < n && !in.failed(); ++i) {
        ReceivedReputation entry;
        entry.town = townOf(translation, in.u32());
        // An entry is four words of 4 bytes, 16 in all: town id, two words not needed here, and
        // the share. Both middle reads are needed to reach the share.
        in.u32();
        in.u32();
        entry.share = in.f32();
        // An entry cut off by the end of the body is dropped, since its share may not have been
        // read. An unknown town is left out too, but the entries after it are still taken.
        if (!in.failed() && entry.town != nullptr) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// The rank steps of the local trader, before the rank is stored.
void rankSteps(const Reaction& reaction, std::uint8_t oldRank, std::uint8_t newRank)
{
    // Without a client, simulation or rules only the Rank signal is left out; the speech, the hint
    // and the flags below do not depend on the rules.
    const Simulation* simulation = reaction.client() != nullptr ? reaction.client()->getSimulation() : nullptr;
    if (const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr) {
        const auto& rows = rules->rankRequirements.rows;
        // The signal is sent only if the two ranks differ in goodsCount. Both ranks are checked
        // against the table size first, so a rank beyond the table sends nothing.
        if (oldRank < rows.size() && newRank < rows.size() && rows[oldRank].goodsCount != rows[newRank].goodsCount) {
            reaction.signal(GuiSignalId::Rank, 0, -1, 0);
        }
    }
    if (UiProxyVideo* video = reaction.video()) {
        // Rank 1 plays event 12 and rank 9 event 20; the rank itself goes along as the second
        // argument. Rank 0 and ranks above 9 are silent.
        if (newRank >= kFirstSpokenRank && newRank <= kLastSpokenRank) {
            video->playEventSpeech(newRank + kRankSpeechBase, newRank);
        }
        // There is no upper bound here, so a rank above 9 would still give the hint although it is
        // not spoken.
        if (newRank > kRankHintAbove) {
            video->playAdvisorHint(kHintRank, 0);
        }
    }
    // Any rank but 0 lowers both state flags of the game proxy; each setter is called only if its
    // flag is up.
    if (newRank != 0) {
        if (UiProxySet* proxies = reaction.proxies()) {
            UiProxyGame& game = proxies->game();
            if (game.stateFlagA()) {
                game.setStateFlagA(false);
            }
            if (game.stateFlagB()) {
                game.setStateFlagB(false);
            }
        }
    }
}

// A hosted Internet match tells the lobby of the local player's new rank.
void tellLobby(ClientData& client)
{
    // Both the server access and the main application must exist, and the server must be of the
    // Internet host type; in every other case nothing is sent.
    ServerAccess* game = client.getServerAccess();
    MainApp* lobby = client.getMainApp();
    if (game != nullptr && lobby != nullptr && game->getServerType() == ServerAccess::kServerInternetHost) {
        lobby->requestUpdateMatchData();
    }
}

// Looks the town up in the captured shares. A town that was not listed counts as 0, so the first
// entry for a town is treated as a rise from nothing.
float shareBefore(const SyncReaction<Database::Trader>::Before& before, const Database::Town* town)
{
    for (const auto& [known, share] : before.shares) {
        if (known == town) {
            return share;
        }
    }
    return 0.0f;
}

// The videos and hints of one received reputation entry of the local trader.
void reputationSteps(const Reaction& reaction, const Database::Trader& trader,
                     const SyncReaction<Database::Trader>::Before& before, const ReceivedReputation& received)
{
    UiProxyVideo* video = reaction.video();
    // The received share is read from the body, while the values behind it come from the trader's
    // stored entry. Without that entry neither video nor hint is possible.
    const Database::ReputationEntry* own = trader.findReputationEntry(received.town);
    if (video == nullptr || own == nullptr) {
        return;
    }
    Database::Town* town = received.town;
    if (town == trader.homeTown.get()) {
        const Database::Trader* resident = town->getResidentTrader();
        // Only a computer merchant as resident is measured against. With no resident, or one of
        // another kind, the reputation hint further down is skipped as well.
        if (resident == nullptr || resident->kind != Database::Trader::kComputerMerchant) {
            return;
        }
        const Database::ReputationEntry* theirs = resident->findReputationEntry(town);
        if (theirs == nullptr) {
            return;
        }
        // With a resident factor of 0.5 the mark is 0.45. A step from 0.44 to 0.46 plays the
        // video, while 0.46 to 0.48 does not, because the earlier share had already reached the
        // mark. Both sides use the resident's present factor.
        const float mark = kNearResidentShare * theirs->factor;
        if (received.share >= mark && shareBefore(before, town) < mark) {
            video->playEventVideo(town, kVideoNearResident);
        }
        const float standing =
            static_cast<float>(own->value + static_cast<std::int32_t>(own->officeStanding)) / kReputationScale;
        // A value of 600 and an office standing of 150 give a standing of 0.75, so a received
        // share of 0.5 brings the hint. A share of 1.0 or more never does. The earlier share plays
        // no part, so the hint can come again with the next entry.
        if (standing > received.share && received.share < 1.0f) {
            video->playAdvisorHint(kHintReputation, town->index);
        }
    } else if (received.share > kForeignShare && trader.findOffice(town) == nullptr) {
        // A share of exactly 0.25 is not enough. As the earlier share is not looked at, the video
        // is asked for with every received entry that meets the condition.
        video->playEventVideo(town, kVideoForeignShare);
    }
}

} // namespace

// Traders.

SyncReaction<Database::Trader>::Before SyncReaction<Database::Trader>::capture(const Database::Trader& trader)
{
    // Must run before the entry is stored, since react compares these values with the record
    // afterwards. The braces fill Before by position, so a new member has to be added at the
    // matching place in both.
    Before before{trader.changeBits(), trader.money(), trader.rank(), trader.byteI(), {}};
    for (const auto& entry : trader.reputations()) {
        if (entry) {
            // The town pointer serves only as a key for shareBefore; the factor is noted beside it
            // because the store may alter the entry it came from.
            before.shares.emplace_back(entry->town.get(), entry->factor);
        }
    }
    return before;
}

// Works through the received groups one by one: the signals follow what arrived, while the change
// bits of money, rank and byteI are kept only on a difference. The body is passed in for the
// reputation list alone.
void SyncReaction<Database::Trader>::react(ClientData& client, Database::Trader& trader, const Before& before,
                                           std::uint32_t received, std::span<const std::uint8_t> body)
{
    using Database::Trader;
    const Reaction reaction(&client);
    const bool local = reaction.isLocal(&trader);
    std::uint32_t unchanged = 0;
    if (has(received, Trader::kMoneyChanged)) {
        if (local) {
            // Also when the amount stayed: the money display reads it anew.
            reaction.signal(GuiSignalId::Player, PlayerSignal::kMoney, -1, trader.money() - before.money);
        }
        unchanged |= sameAs(Trader::kMoneyChanged, before.money, trader.money());
    }
    // The trader already holds the new rank here, so the old one has to come from the capture. An
    // equal rank still runs the steps and tells the lobby; only its change bit is taken back.
    if (has(received, Trader::kRankChanged)) {
        if (local) {
            rankSteps(reaction, before.rank, trader.rank());
        }
        unchanged |= sameAs(Trader::kRankChanged, before.rank, trader.rank());
        if (local) {
            tellLobby(client);
        }
    }
    // This group is never compared, so its change bit stays even when the shares come out the
    // same.
    if (has(received, Trader::kReputationsChanged)) {
        if (local) {
            for (const ReceivedReputation& entry : receivedReputations(client.getTranslation(), body)) {
                reputationSteps(reaction, trader, before, entry);
            }
            // One signal of each kind covers the whole list, and they are sent even if no entry
            // could be resolved.
            reaction.signal(GuiSignalId::Player, PlayerSignal::kShares, -1, 0);
            reaction.signal(GuiSignalId::Church, ChurchSignal::kStanding, -1, 0);
        } else if (trader.kind == kClanKind && trader.overallReputation() > 0.0f) {
            // A clan without a hideout passes kNoIndex to both the speech and the hint, so the
            // missing hideout is never dereferenced.
            const std::int32_t index = trader.hideout ? trader.hideout->index : Database::Hideout::kNoIndex;
            reaction.signal(GuiSignalId::Hideouts, 0, -1, 0);
            if (UiProxyVideo* video = reaction.video()) {
                video->playEventSpeech(kSpeechClanShare, index);
                video->playAdvisorHint(kHintClanShare, index);
            }
        }
    }
    if (has(received, Trader::kPirateInfoChanged)) {
        reaction.signal(GuiSignalId::Pirates, 0, -1, 0);
    }
    if (has(received, Trader::kByteIChanged)) {
        unchanged |= sameAs(Trader::kByteIChanged, before.byteI, trader.byteI());
    }
    // No mask with the received word is needed here, as each bit was added to unchanged only after
    // its group was found in the entry.
    takeBack(trader, before.bits, unchanged);
}

// Offices: their settings carry their own 16-bit word.

SyncReaction<Database::Office>::Before SyncReaction<Database::Office>::capture(const Database::Office& office)
{
    return {office.settings};
}

// The general received word is ignored: which settings arrived is told by the first two bytes of
// the body, and these bits are compared against the settings' own changeMask.
void SyncReaction<Database::Office>::react(ClientData& client, Database::Office& office, const Before& before,
                                           std::uint32_t, std::span<const std::uint8_t> body)
{
    using Settings = Database::OfficeSettings;
    if (body.size() < sizeof(std::uint16_t)) {
        return;
    }
    // The low byte comes first, so the bytes 0x34 0x12 give 0x1234.
    const std::uint32_t bits = static_cast<std::uint32_t>(body[0]) | static_cast<std::uint32_t>(body[1]) << 8;
    // An entry without settings ends here, before the Building signal.
    if (bits == 0) {
        return;
    }
    const Reaction reaction(&client);
    const Settings& now = office.settings;
    const Settings& was = before.settings;
    std::uint32_t unchanged = 0;
    // A slot's first value is stored always, so its bit stays.
    for (std::uint32_t slot = 0; slot < Settings::kSlotCount; ++slot) {
        // Each worker slot has its own bit, the first one shifted left by the slot number; slot 2
        // uses the first bit shifted by 2. The slot bits must therefore stay next to each other.
        unchanged |= sameAs(std::uint32_t{Settings::kWorkerMaxChanged} << slot, was.workerMax[slot], now.workerMax[slot]);
    }
    unchanged |= sameAs<std::uint16_t>(Settings::kHousesChanged, was.houses, now.houses);
    unchanged |= sameAs<std::uint16_t>(Settings::kShortBChanged, was.shortB, now.shortB);
    unchanged |= sameAs(Settings::kRentersChanged, was.renters.values, now.renters.values);
    unchanged |= sameAs<std::uint8_t>(Settings::kByteAChanged, was.byteA, now.byteA);
    // If 0x5 arrived and the value of 0x4 is equal, 0x4 is cleared unless it was already set in
    // the captured mask. Masking with the arrived bits matters, because unchanged also holds the
    // bits of settings that were not in the entry.
    office.settings.changeMask =
        static_cast<std::uint16_t>(office.settings.changeMask & ~(bits & unchanged & ~was.changeMask));
    if (has(bits, Settings::kByteAChanged) && reaction.isLocal(office.owner.get())) {
        reaction.signal(GuiSignalId::OfficeGuards, 0, -1, 0);
    }
    // Sent for the office of any owner once at least one setting arrived, while the guard signal
    // above is limited to the local player.
    reaction.signal(GuiSignalId::Building, 0, -1, 0);
}

// Office balances.

SyncReaction<Database::OfficeBalance>::Before
SyncReaction<Database::OfficeBalance>::capture(const Database::OfficeBalance& balance)
{
    return {balance.changeBits(), balance.valueA()};
}

void SyncReaction<Database::OfficeBalance>::react(ClientData& client, Database::OfficeBalance& balance,
                                                  const Before& before, std::uint32_t received)
{
    using Database::OfficeBalance;
    if (received == 0) {
        return;
    }
    // The categories and the byte pair are stored without their bits.
    std::uint32_t unchanged = OfficeBalance::kBytePairChanged;
    // The category bits go in without a comparison, so they are taken back even if the categories'
    // values did change.
    for (std::uint32_t k = 0; k < OfficeBalance::kCategoryCount; ++k) {
        unchanged |= OfficeBalance::categoryBit(k);
    }
    unchanged |= sameAs(OfficeBalance::kValueAChanged, before.valueA, balance.valueA());
    takeBack(balance, before.bits, received & unchanged);

    const Reaction reaction(&client);
    const Database::Office* office = balance.office();
    // The change bits are settled before this point, so they are right for the balances of other
    // traders too; everything below is display for the local player.
    if (office == nullptr || !reaction.isLocal(office->owner.get())) {
        return;
    }
    // The advice is raised for the office's town wherever the player is looking, whereas the
    // balance signal and the message below need it to be the current town.
    if (has(received, OfficeBalance::kValueCChanged) && office->town) {
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->messages().townAdvice(office->town->index);
            proxies->logbook().onNewAdvisorFlag();
        }
        reaction.signal(GuiSignalId::Advisor, 0, -1, 0);
    }
    if (reaction.isCurrentTown(office->town.get())) {
        reaction.signal(GuiSignalId::OfficeBalance, 0, -1, 0);
        reaction.post<MessageTownSyncUpdate>(kOfficeTownChange, office->town.get());
    }
}

// Guilds: each member entry of the local player tells the player's figures.

void SyncReaction<Database::Guild>::react(ClientData& client, Database::Guild&, const Before&, std::uint32_t received,
                                          std::span<const std::uint8_t> body)
{
    // Only the privileges group carries the member entries that are read below, so without its bit
    // the body must not be parsed as such a list.
    if (!has(received, Database::Guild::kChangePrivileges)) {
        return;
    }
    const Reaction reaction(&client);
    const Shared::Translation* translation = client.getTranslation();
    const Database::Trader* local = reaction.localPlayer();
    if (translation == nullptr || local == nullptr) {
        return;
    }
    Shared::ActionReader in(body, Serialization::ReadMode::Checked);
    // Steps over the leading word to reach the member count; after it each member takes two words,
    // of which only the first, the id, is used.
    in.u32();
    const std::uint32_t n = in.u32();
    for (std::uint32_t i = 0; i < n && !in.failed(); ++i) {
        const std::uint32_t id = in.u32();
        in.u32();
        // Id 0 is ruled out before the lookup, and a failed read ends the entry without a signal.
        if (!in.failed() && id != 0 && translation->find(id) == local) {
            reaction.signal(GuiSignalId::Player, PlayerSignal::kGuilds, -1, 0);
        }
    }
}

// Player data.

SyncReaction<Database::PlayerData>::Before
SyncReaction<Database::PlayerData>::capture(const Database::PlayerData& player)
{
    // Used twice: before the store for the old values and again inside react for the new ones. A
    // value that is to be compared must be noted here, or both sides would hold its default and
    // always look equal.
    Before before;
    before.bits = player.changeBits();
    before.status = player.statusBlock();
    before.valueA = player.valueA();
    before.elderManCandidate = player.isElderManCandidate();
    // The towns are noted in list order, so the same towns in another order count as a change.
    for (const auto& town : player.candidacies()) {
        before.candidacies.push_back(town.get());
    }
    before.byteC = player.byteC();
    before.byteD = player.byteD();
    for (std::uint32_t town = 0; town < player.townFlagCount(); ++town) {
        before.townFlags.push_back(player.townFlags(town));
    }
    before.byteE = player.byteE();
    before.valueC = player.valueC();
    // The number of regions is taken from the snapshot's own container, not from the player's
    // data.
    for (std::uint32_t region = 0; region < before.regionShares.size(); ++region) {
        before.regionShares[region] = player.regionShare(region);
    }
    for (std::uint32_t town = 0; town < player.cartTownCount(); ++town) {
        before.carts.push_back(player.getCartCount(town));
    }
    return before;
}

void SyncReaction<Database::PlayerData>::react(ClientData& client, Database::PlayerData& player, const Before& before,
                                               std::uint32_t received)
{
    using Database::PlayerData;
    const Reaction reaction(&client);
    const Database::Trader* localPlayer = reaction.localPlayer();
    // The record does not need to name its trader: it is the local player's when the local
    // trader's playerData points to it.
    const bool local = localPlayer != nullptr && localPlayer->playerData.get() == &player;
    UiProxySet* proxies = reaction.proxies();

    // A second snapshot after the store lets each group be compared like with like, lists
    // included.
    const Before after = capture(player);
    std::uint32_t unchanged = 0;
    if (has(received, PlayerData::kStatusChanged)) {
        if (!after.status.differsFrom(before.status)) {
            unchanged |= PlayerData::kStatusChanged;
        }
        if (local) {
            // The status signal and the refill of the town list follow every received status,
            // while the ranking signal is sent only when the total differs.
            reaction.signal(GuiSignalId::Player, PlayerSignal::kStatus, PlayerSignal::kWholeStatus, 0);
            if (proxies != nullptr) {
                proxies->townList().fillFromWorld();
            }
            if (after.status.total != before.status.total) {
                reaction.signal(GuiSignalId::Player, PlayerSignal::kRanking, -1, 0);
            }
        }
    }
    // From here on the equal bits are collected even for groups that did not arrive; the mask with
    // the received word at the end sorts those out.
    unchanged |= sameAs(PlayerData::kValueAChanged, before.valueA, after.valueA);
    unchanged |= sameAs(PlayerData::kElderManCandidateChanged, before.elderManCandidate, after.elderManCandidate);
    if (has(received, PlayerData::kElderManCandidateChanged) && local) {
        reaction.signal(GuiSignalId::Player, PlayerSignal::kCandidate, -1, 0);
    }
    unchanged |= sameAs(PlayerData::kCandidaciesChanged, before.candidacies, after.candidacies);
    if (has(received, PlayerData::kCandidaciesChanged) && local) {
        reaction.signal(GuiSignalId::Player, PlayerSignal::kCandidacies, -1, 0);
    }
    unchanged |= sameAs(PlayerData::kByteCChanged, before.byteC, after.byteC);
    if (has(received, PlayerData::kByteCChanged) && local && proxies != nullptr) {
        proxies->logbook().onAdvisorChange();
    }
    unchanged |= sameAs(PlayerData::kByteDChanged, before.byteD, after.byteD);
    unchanged |= sameAs(PlayerData::kTownFlagsChanged, before.townFlags, after.townFlags);
    unchanged |= sameAs(PlayerData::kByteEChanged, before.byteE, after.byteE);
    unchanged |= sameAs(PlayerData::kValueCChanged, before.valueC, after.valueC);
    unchanged |= sameAs(PlayerData::kRegionSharesChanged, before.regionShares, after.regionShares);
    unchanged |= sameAs(PlayerData::kCartsChanged, before.carts, after.carts);
    // Unlike the signals above, this one is sent for the data of any player, not just the local
    // one.
    if (has(received, PlayerData::kCartsChanged)) {
        reaction.signal(GuiSignalId::Carts, 0, -1, 0);
    }
    // The six mission counters are stored always.
    takeBack(player, before.bits, received & unchanged);
}

// Missions: both words arrive always, and a mission of the local player is told each time.

SyncReaction<Database::Mission>::Before SyncReaction<Database::Mission>::capture(const Database::Mission& mission)
{
    return {mission.changeBits(), mission.state()};
}

void SyncReaction<Database::Mission>::react(ClientData& client, Database::Mission& mission, const Before& before,
                                            std::uint32_t received)
{
    // Only the state bit can be taken back. This comes before the check for the local player, so
    // the missions of other traders are settled too.
    takeBack(mission, before.bits,
             received & sameAs(Database::Mission::kStateChanged, before.state, mission.state()));
    const Reaction reaction(&client);
    if (!reaction.isLocal(mission.trader())) {
        return;
    }
    reaction.signal(GuiSignalId::Mission, MissionSignal::kChanged, Reaction::idOf(&mission), 0);
    // The signal above is sent in any case, but the town message needs a current town and is left
    // out without one.
    if (Database::Town* town = reaction.currentTown()) {
        reaction.post<MessageTownSyncUpdate>(kMissionTownChange, town);
    }
}

// Sea battles.

SyncReaction<Database::SeaBattle>::Before SyncReaction<Database::SeaBattle>::capture(const Database::SeaBattle& battle)
{
    return {battle.changeBits(), battle.resultSide()};
}

void SyncReaction<Database::SeaBattle>::react(ClientData& client, Database::SeaBattle& battle, const Before& before,
                                              std::uint32_t received)
{
    using Database::SeaBattle;
    // Done before the early return, so an equal result side loses its bit even when no outcome
    // came with it.
    takeBack(battle, before.bits,
             received & sameAs(SeaBattle::kChangeResultSide, before.resultSide, battle.resultSide()));
    if (!has(received, SeaBattle::kChangeOutcome)) {
        return;
    }
    const Reaction reaction(&client);
    // The battle proxy is told only about the battle being observed; the message below is posted
    // for every battle whose outcome arrived.
    if (reaction.observedBattle() == &battle) {
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->seaBattle().onBattleState();
        }
    }
    reaction.post<MessageSeaBattleUpdate>(kBattleOutcomeChange, &battle,
                                          static_cast<std::uint32_t>(Reaction::idOf(&battle)));
}

// Sea-battle ships: a signal per group, in the order the groups are read, then the notice word
// of the ship itself, which is the body's last word.

SyncReaction<Database::SeaBattleShip>::Before
SyncReaction<Database::SeaBattleShip>::capture(const Database::SeaBattleShip& ship)
{
    // The state is needed to notice the step into sinking, the other values to find the unchanged
    // groups. Target and leader are noted as pointers and later compared by identity only.
    Before before;
    before.bits = ship.changeBits();
    before.state = ship.state();
    before.ammunition = ship.guns().ammunition;
    before.sailLevel = ship.sailLevel();
    before.tactic = ship.tactic();
    before.autoSteering = ship.autoSteering();
    before.target = ship.target();
    before.leader = ship.leader();
    before.byteA = ship.byteA();
    before.byteB = ship.byteB();
    return before;
}

void SyncReaction<Database::SeaBattleShip>::react(ClientData& client, Database::SeaBattleShip& ship,
                                                  const Before& before, std::uint32_t received,
                                                  std::span<const std::uint8_t> body)
{
    using Database::SeaBattleShip;
    const Reaction reaction(&client);
    // A ship without a mapped id still signals, with -1 in place of the id.
    const std::int32_t i = mappedId(client, ship);
    const auto signal = [&reaction, i](std::int32_t kind) { reaction.signal(GuiSignalId::BattleShip, kind, i, 0); };

    if (has(received, SeaBattleShip::kChangeOrders)) {
        // A ship that was sinking when the orders arrived does not steer itself.
        if (before.state == SeaBattleShip::kStateSinking && ship.autoSteering()) {
            // This has to precede the comparison at the end. If the ship had auto steering off and
            // the entry turned it on with the same tactic, the value is back at its old state here
            // and the orders bit is taken back.
            ship.setAutoSteering(false);
        }
        signal(BattleShipSignal::kTactic);
    }
    if (has(received, SeaBattleShip::kChangeAmmunition)) {
        signal(BattleShipSignal::kAmmunition);
    }
    if (has(received, SeaBattleShip::kChangeTypeFigure)) {
        signal(BattleShipSignal::kSailCondition);
    }
    if (has(received, SeaBattleShip::kChangeSailLevel)) {
        signal(BattleShipSignal::kSails);
    }
    if (has(received, SeaBattleShip::kChangeCurrentSpeed)) {
        signal(BattleShipSignal::kSpeed);
    }
    // Both speed groups lead to the same signal, so an entry that carries both sends it twice.
    if (has(received, SeaBattleShip::kChangeSpeeds)) {
        signal(BattleShipSignal::kSpeed);
    }
    if (has(received, SeaBattleShip::kChangeTarget)) {
        signal(BattleShipSignal::kTarget);
        const Observation* observation = reaction.observation();
        // The signal goes out for every ship, the notice only when the changed ship is the one
        // under observation.
        if (observation != nullptr && observation->seaBattleShip() == &ship) {
            if (Core::MessageQueue* queue = reaction.messageQueue()) {
                MessageNotice::post(*queue, MessageNotice::kBattleShipTargetChanged);
            }
        }
    }
    if (has(received, SeaBattleShip::kChangeState)) {
        signal(BattleShipSignal::kState);
        // Only the step into sinking counts: a ship already sinking that receives the same state
        // again does not start the simulation's handling a second time.
        if (before.state != SeaBattleShip::kStateSinking && ship.state() == SeaBattleShip::kStateSinking) {
            if (Simulation* simulation = client.getSimulation()) {
                simulation->onShipSinking(&ship);
            }
        }
    }
    if (body.size() >= sizeof(std::uint32_t)) {
        // Counting from the end finds the word whatever groups come before it: in a body of 20
        // bytes it starts at 16. The low byte is first, so 06 00 00 00 reads as 0x6 and sends both
        // signals below.
        const std::size_t at = body.size() - sizeof(std::uint32_t);
        const std::uint32_t notice = static_cast<std::uint32_t>(body[at]) |
                                     static_cast<std::uint32_t>(body[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(body[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(body[at + 3]) << 24;
        if (has(notice, 0x2)) {
            signal(BattleShipSignal::kHitPoints);
        }
        if (has(notice, 0x4)) {
            signal(BattleShipSignal::kWear);
        }
    }

    std::uint32_t unchanged = 0;
    // One bit stands for both tactic and auto steering, so it may be taken back only if neither of
    // them changed.
    unchanged |= before.tactic == ship.tactic() && before.autoSteering == ship.autoSteering()
                     ? SeaBattleShip::kChangeOrders
                     : 0;
    unchanged |= sameAs(SeaBattleShip::kChangeAmmunition, before.ammunition, ship.guns().ammunition);
    unchanged |= sameAs(SeaBattleShip::kChangeSailLevel, before.sailLevel, ship.sailLevel());
    unchanged |= sameAs<const SeaBattleShip*>(SeaBattleShip::kChangeTarget, before.target, ship.target());
    unchanged |= sameAs(SeaBattleShip::kChangeState, before.state, ship.state());
    unchanged |= sameAs<const SeaBattleShip*>(SeaBattleShip::kChangeLeader, before.leader, ship.leader());
    unchanged |= sameAs(SeaBattleShip::kChangeByteA, before.byteA, ship.byteA());
    unchanged |= sameAs(SeaBattleShip::kChangeByteB, before.byteB, ship.byteB());
    // The type figure and the two speed groups are not among the compared values, so their bits
    // stay whenever they arrive.
    takeBack(ship, before.bits, received & unchanged);
}

// Value tables: the round's figures are stored without their bit.

SyncReaction<Database::AutoTradeLogic>::Before
SyncReaction<Database::AutoTradeLogic>::capture(const Database::AutoTradeLogic& table)
{
    return {table.changeBits()};
}

void SyncReaction<Database::AutoTradeLogic>::react(ClientData&, Database::AutoTradeLogic& table, const Before& before,
                                                   std::uint32_t received)
{
    // Nothing is compared: the bit for the round's results goes even if they differ, unless it was
    // set before the entry.
    takeBack(table, before.bits, received & Database::AutoTradeLogic::kChangeRoundResults);
}

// The world's research.

SyncWorldReaction<0x800000>::Before SyncWorldReaction<0x800000>::capture(const Database::World& world)
{
    // Two change words are noted, the research's own and the world's, because the reaction takes
    // bits back from both and each must keep its own earlier marks.
    const Database::Research& research = world.research();
    return {research.changeWord, world.changeBits(), research.currentIndex, research.secondIndex,
            research.getCurrentValue(), research.level, research.valueA, research.byteA, research.byteB,
            research.valueB};
}

void SyncWorldReaction<0x800000>::react(ClientData& client, Database::World& world, const Before& before,
                                        std::uint32_t received)
{
    using Database::Research;
    Research& research = world.research();
    const Reaction reaction(&client);
    const auto signal = [&reaction](std::int32_t kind) { reaction.signal(GuiSignalId::Research, kind, -1, 0); };
    if (has(received, Research::kItemChanged)) {
        const std::int32_t amount = research.getCurrentValue();
        // Signal 1 marks another item or a value that has dropped to 0. A drop from 40 to 0 on the
        // same item sends 1 and 3, a drop from 40 to 10 only 3.
        if (research.currentIndex != before.currentIndex || (before.currentValue != 0 && amount == 0)) {
            signal(1);
        }
        if (research.secondIndex != before.secondIndex) {
            signal(2);
        }
        if (amount != before.currentValue) {
            signal(3);
        }
    }
    // The level is told only on a real difference, while signal 4 below follows the arrival of its
    // values even if they are equal.
    if (has(received, Research::kLevelChanged) && research.level != before.level) {
        signal(0);
    }
    // Bits of the research and one of the world are tested together, as the received word holds
    // both. However many of them arrived, signal 4 is sent once.
    constexpr std::uint32_t kValues = Research::kValueAChanged | Research::kByteAChanged | Research::kByteBChanged |
                                      Research::kValueBChanged | Database::World::kChangeStateFlags;
    if (has(received, kValues)) {
        signal(4);
    }
    std::uint32_t unchanged = sameAs(Research::kLevelChanged, before.level, research.level);
    unchanged |= sameAs(Research::kValueAChanged, before.valueA, research.valueA);
    unchanged |= sameAs(Research::kByteAChanged, before.byteA, research.byteA);
    unchanged |= sameAs(Research::kByteBChanged, before.byteB, research.byteB);
    unchanged |= sameAs(Research::kValueBChanged, before.valueB, research.valueB);
    // The item bit and the world's state flags are never collected above, so they stay marked
    // whenever they arrive.
    unchanged &= received;
    // With unchanged 0x6 and earlier research bits 0x2, only 0x4 is cleared here. The world's word
    // is then treated the same way against its own earlier bits, so a bit may stay in one word and
    // go from the other.
    research.changeWord &= ~(unchanged & ~before.researchBits);
    takeBack(world, before.worldBits, unchanged);
}

} // namespace Client
