// The world, mission, pirate and chronicle numbers of the client's database-update wrapper.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "client/ClientData.h"
#include "database/Events/Event.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Hideout/PirateClan.h"
#include "shared/Sync/Translation.h"

#include <array>

namespace Client {

namespace {

// A new elder man; the elder-man election event of the world's event list.
constexpr std::uint32_t kSpeechElderMan = 21;
// Played only when the local player takes the office without holding the status bit already.
constexpr std::uint32_t kHintElderMan = 10;
constexpr std::uint32_t kElectionEventKind = 8;
// A mission: the town view's change, and the campaign hint.
constexpr std::uint32_t kMissionTownChange = 3;
constexpr std::uint32_t kHintCampaign = 2;
// The lowest rank that gets the campaign hint: the test is >=, so rank 8 passes and rank 7 does
// not.
constexpr std::uint8_t kCampaignRank = 8;
constexpr const char* kCampaignMission = "GM17";
// A pirate clan appeared, and the hint when no clan holds a share of the sea.
constexpr std::uint32_t kClanKind = Shared::PirateClan::kClanKind;
constexpr std::uint32_t kSpeechClan = 3;
constexpr std::uint32_t kHintNoClanShare = 3;
constexpr std::uint32_t kManyHideouts = 3; // more than this many
constexpr std::uint32_t kSpeechClanDestroyed = 4;
// A chronicle line: its notice and the speeches of some of its kinds.
constexpr std::int32_t kChronicleNotice = 2;
// Chronicle kinds that are spoken, with their speeches: three with the line's byte as the
// value; one with value × 256 + word; one with 0, only when its byte is set.
struct SpokenKind {
    std::uint8_t kind;
    std::uint32_t speech;
};
// Each pair is kind, then speech: a line of kind 7 plays speech 10, and kind 26 plays speech 54.
constexpr std::array<SpokenKind, 3> kSpokenWithByte = {{{7, 10}, {8, 11}, {26, 54}}};
constexpr SpokenKind kSpokenWithValue{61, 31};
constexpr SpokenKind kSpokenWhenSet{62, 32};

// Runs after apply(), because the signal carries the index of the last chronicle entry: with 12
// entries it sends 11. A null world or an empty chronicle sends no signal, yet the message hint is
// still added when the proxies exist.
void chronicleAdded(const Reaction& reaction, const Database::World* world)
{
    if (world != nullptr && !world->chronicle().entries.empty()) {
        reaction.signal(GuiSignalId::Chronicle, static_cast<std::int32_t>(world->chronicle().entries.size() - 1), -1, 0);
    }
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->messages().addHint(kChronicleNotice, 0, 0);
    }
}

// The change kind travels as the signal's first value and the mission id as its second, cast
// because signals carry signed values.
void missionSignal(const Reaction& reaction, std::int32_t change, std::uint32_t missionId)
{
    reaction.signal(GuiSignalId::Mission, change, static_cast<std::int32_t>(missionId), 0);
}

// The town view's missions of the current town, for a mission of the local player.
void missionTownChanged(const Reaction& reaction, const Database::Mission& mission)
{
    Database::Town* town = reaction.currentTown();
    // A mission without a trader posts nothing, since isLocal() is false for null. The town posted
    // is the one on view; it is not compared with a town of the mission.
    if (town != nullptr && reaction.isLocal(mission.trader())) {
        reaction.post<MessageTownSyncUpdate>(kMissionTownChange, town);
    }
}

// Counts the traders of the world that live in a hideout, and those of them with a share.
struct HideoutCounts {
    std::uint32_t withHideout = 0;
    std::uint32_t withShare = 0;
    // Adds to the running totals, so one object can take several lists in turn. Empty slots and
    // traders without a hideout are skipped, and a standing of exactly 0 is no share. Two traders
    // with hideouts and standings 0 and 0.5 give withHideout 2 and withShare 1.
    void count(const Database::RecordArray<Database::Trader>& traders)
    {
        for (const auto& trader : traders) {
            if (trader && trader->hideout) {
                ++withHideout;
                withShare += trader->standing() > 0.0f ? 1 : 0;
            }
        }
    }
};

} // namespace

// The signal, speech and hint come before apply(), so the hint tests the status the elder's record
// had before this action. The election event is updated last, and also when the elder is null or
// not the local player.
template <>
void ActionDbUpdate<Shared::DbActionGameEldermann>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    Database::Trader* elder = trader();
    const Shared::Translation* translation = client() != nullptr ? client()->getTranslation() : nullptr;
    // Without an elder or a translation the id stays 0, and the signal then carries -1 in its
    // place.
    const std::uint32_t mapped = elder != nullptr && translation != nullptr ? translation->idOf(*elder) : 0;
    reaction.signal(GuiSignalId::ElderMan, 0, mapped != 0 ? static_cast<std::int32_t>(mapped) : -1, 0);
    if (reaction.isLocal(elder)) {
        if (UiProxyVideo* video = reaction.video()) {
            video->playEventSpeech(kSpeechElderMan, Reaction::idOf(elder));
            // A trader without player data counts as not having held the office, so the hint
            // plays.
            const bool wasElderMan =
                elder->playerData && (elder->playerData->byteC() & Database::PlayerData::kElderManStatus) != 0;
            if (!wasElderMan) {
                video->playAdvisorHint(kHintElderMan, 0);
            }
        }
    }
    apply(context);
    // The client keeps the next election's step in the election event itself.
    if (Database::World* world = this->world()) {
        // Only the first event of the election kind takes the new due time; empty slots in the
        // list are passed over.
        for (const auto& event : world->worldEvents()) {
            if (event && event->kind() == kElectionEventKind) {
                event->setDueTime(static_cast<std::uint32_t>(nextElection()));
                break;
            }
        }
    }
}

// The message is posted ahead of apply(), so storm() is read before the removal changes the
// database.
template <>
void ActionDbUpdate<Shared::DbActionGameStormRemove>::execute(Shared::ActionContext& context)
{
    if (storm() != nullptr) {
        Reaction(client()).post<MessageStormUpdate>(1, storm());
    }
    apply(context);
}

// Same order as for a storm: the message is built from the flotsam before apply() removes it. Here
// the message object is made on the spot and takes the record first, then the 1.
template <>
void ActionDbUpdate<Shared::DbActionGameFlotsamRemove>::execute(Shared::ActionContext& context)
{
    if (flotsam() != nullptr) {
        Reaction(client()).postMade<MessageFlotsamUpdate>(flotsam(), 1u);
    }
    apply(context);
}

// Nothing of the database changes: the network list's player takes the pause value.
template <>
void ActionDbUpdate<Shared::DbActionGamePauseInfo>::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    UiProxyNet::PlayerEntry* player = proxies != nullptr ? proxies->net().playerEntry(slot()) : nullptr;
    // Without the proxies or an entry for the slot there is nothing to update, and no signal goes
    // out.
    if (player == nullptr) {
        return;
    }
    if (player->pauseValue != value()) {
        player->pauseValue = value();
        reaction.signal(GuiSignalId::NetworkPlayers, 0, slot(), 0);
    }
    reaction.signal(GuiSignalId::NetworkPlayers, 0, slot(), 0);
}

// The campaign hint of a mission kind of the rule tables (hint 8) waits until the advisor's
// own code says which value of the player data it tests.
template <>
void ActionDbUpdate<Shared::DbActionMissionCreate>::execute(Shared::ActionContext& context)
{
    // Applied first, so that the mission is looked up only after the action has run; if there is
    // still none, the reaction ends here.
    apply(context);
    const Reaction reaction(client());
    const Database::Mission* mission = this->mission();
    if (mission == nullptr) {
        return;
    }
    missionSignal(reaction, MissionSignal::kCreated, mission->id());
    const Database::Trader* trader = mission->trader();
    // isLocal() must stay in front: it is false for a null trader and so guards the call of
    // rank(). The mission's kind is compared by the hash of its name, not by text.
    if (reaction.isLocal(trader) && trader->rank() >= kCampaignRank &&
        mission->kindKey() == Shared::DataMgr::missionNameHash(kCampaignMission)) {
        if (UiProxyVideo* video = reaction.video()) {
            video->playAdvisorHint(kHintCampaign, 0);
        }
    }
    missionTownChanged(reaction, *mission);
}

// The reverse order of creation: id, trader and town are read while the mission can still be
// reached, and apply() comes last. It also runs when there is no mission.
template <>
void ActionDbUpdate<Shared::DbActionMissionDestroy>::execute(Shared::ActionContext& context)
{
    if (const Database::Mission* mission = this->mission()) {
        const Reaction reaction(client());
        // The id carried by the action wins over the record's own: carried 57 with record 12
        // signals 57, carried 0 signals 12.
        missionSignal(reaction, MissionSignal::kRemoved, carriedMissionId() != 0 ? carriedMissionId() : mission->id());
        missionTownChanged(reaction, *mission);
    }
    apply(context);
}

// The mission is asked for after apply(). If it is null then, nothing is signalled, even when the
// action carries an id.
template <>
void ActionDbUpdate<Shared::DbActionMissionDone>::execute(Shared::ActionContext& context)
{
    apply(context);
    if (const Database::Mission* mission = this->mission()) {
        const std::uint32_t id = carriedMissionId() != 0 ? carriedMissionId() : mission->id();
        missionSignal(Reaction(client()), MissionSignal::kChanged, id);
    }
}

// The signal follows apply(), so whoever handles it finds the hideout data already changed. It
// carries -1 and no hideout's id.
template <>
void ActionDbUpdate<Shared::DbActionHideoutDestroy>::execute(Shared::ActionContext& context)
{
    apply(context);
    Reaction(client()).signal(GuiSignalId::Hideouts, 0, -1, 0);
}

// The new trader must exist before its kind, hideout and world can be read, hence apply() first.
// Other kinds of pirate, or a client without video, get no reaction.
template <>
void ActionDbUpdate<Shared::DbActionPirateCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    const Database::Trader* pirate = trader();
    UiProxyVideo* video = reaction.video();
    if (pirate == nullptr || pirate->kind != kClanKind || video == nullptr) {
        return;
    }
    // The flag gates only the speech; the hint below is tested either way. A clan without a
    // hideout passes kNoIndex.
    if (flag()) {
        video->playEventSpeech(kSpeechClan, pirate->hideout ? pirate->hideout->index : Database::Hideout::kNoIndex);
    }
    const Database::World* world = pirate->world.get();
    if (world == nullptr) {
        return;
    }
    // Both the world's own traders and every pirate list go into one count, so a share held in
    // either of them suppresses the hint.
    HideoutCounts counts;
    counts.count(world->traders());
    for (const auto& list : world->pirates().traders) {
        counts.count(list);
    }
    // Strictly more than three: 3 hideouts give no hint, 4 without a share do, and 4 with a single
    // share do not.
    if (counts.withHideout > kManyHideouts && counts.withShare == 0) {
        video->playAdvisorHint(kHintNoClanShare, 0);
    }
}

// The kind is read before apply(), while the pirate's record is still in place.
template <>
void ActionDbUpdate<Shared::DbActionPirateDestroy>::execute(Shared::ActionContext& context)
{
    const Database::Trader* pirate = trader();
    if (pirate != nullptr && pirate->kind == kClanKind) {
        if (UiProxyVideo* video = Reaction(client()).video()) {
            video->playEventSpeech(kSpeechClanDestroyed, 0);
        }
    }
    apply(context);
}

// Applies the shared action alone; no signal, speech or message goes with it.
template <>
void ActionDbUpdate<Shared::DbActionPirateClanRespawn>::execute(Shared::ActionContext& context)
{
    apply(context);
}

// Signalled after apply(), so the pirate data is already up to date when the signal is handled.
template <>
void ActionDbUpdate<Shared::DbActionClanToHistory>::execute(Shared::ActionContext& context)
{
    apply(context);
    Reaction(client()).signal(GuiSignalId::Pirates, 0, -1, 0);
}

template <>
void ActionDbUpdate<Shared::DbActionWorldStatistics>::execute(Shared::ActionContext& context)
{
    apply(context);
    Reaction(client()).signal(GuiSignalId::Statistics, 0, -1, 0);
}

// apply() must precede chronicleAdded(), which takes the last entry for the new one. The signal
// and the notice do not depend on the video proxy; only the speeches below do.
template <>
void ActionDbUpdate<Shared::DbActionWorldChronicle>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    chronicleAdded(reaction, world());
    UiProxyVideo* video = reaction.video();
    if (video == nullptr) {
        return;
    }
    const Database::ChronicleEntry& line = entry();
    // The kinds in the table differ, so at most one speech plays: a line of kind 8 with byte 5
    // plays speech 11 with the value 5.
    for (const SpokenKind& spoken : kSpokenWithByte) {
        if (line.kind == spoken.kind) {
            video->playEventSpeech(spoken.speech, line.extra);
        }
    }
    if (line.kind == kSpokenWithValue.kind) {
        // Packs two fields into one number: value 3 and word 20 give 3 × 256 + 20 = 788.
        video->playEventSpeech(kSpokenWithValue.speech, static_cast<std::int32_t>(line.value * 256u + line.word));
    } else if (line.kind == kSpokenWhenSet.kind && line.extra != 0) {
        video->playEventSpeech(kSpokenWhenSet.speech, 0);
    }
}

// The world comes from the trader, not from the action. Without a trader no signal is sent, but
// the notice is still added. No chronicle kind is spoken here.
template <>
void ActionDbUpdate<Shared::DbActionWorldChroniclePlayer>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Database::Trader* chronicled = trader();
    chronicleAdded(Reaction(client()), chronicled != nullptr ? chronicled->world.get() : nullptr);
}

} // namespace Client
