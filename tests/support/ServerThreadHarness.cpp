/*
 * Runs a game server on a thread of its own beside a client double that reads the server's
 * streams, and checks that both hold the same world. The test thread hands over jobs and waits for
 * them; serve() owns the server and the client and runs the jobs in order. A pass feeds the queued
 * requests to the server, moves its clock, and lets the client read what the server sent.
 * compareWorldWith() then copies the fields clients aren't told into the client's records and
 * compares the two save forms byte by byte. What both threads touch is guarded by m_mutex.
 */
#include "support/ServerThreadHarness.h"

#include "database/Towns/Town.h"
#include "database/TownMap/BuildingConstruction.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/TypeLibrary.h"

#include <sstream>
#include <utility>
#include <vector>

namespace TestSupport {

// The changed fields: checked and applied to the client's records as the batch is read, before
// any action of the batch executes, as the game's client applies them; those of records the
// batch creates once the actions before them have run.
class ClientDouble::Changes final : public Shared::SyncAction {
public:
    // The double is kept by reference and its world is looked up at each use, because WholeWorld
    // may replace that world between two batches.
    explicit Changes(ClientDouble& client) : m_client(client) {}
    // Nothing is written: this class stands on the receiving side, where the queue creates it to
    // read a synchronisation action.
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void read(Shared::Translation& translation, Shared::ActionReader& in) override
    {
        // The base class decodes the fields first and applyStaged() then puts them into the
        // records. A stream that failed while being read is not applied here, so half-read values
        // don't reach the client's records and turn up later as a puzzling difference.
        SyncAction::read(translation, in);
        if (!in.failed()) {
            applyStaged(translation, m_client.m_world.get());
        }
    }

protected:
    // Null until a whole world has arrived. A world sent in the same batch is not seen here yet,
    // since WholeWorld builds it while executing, after the batch has been read.
    Database::World* readingWorld() const override { return m_client.m_world.get(); }

private:
    ClientDouble& m_client;
};

// The server's own classes read the fields; the client applies them to its copy.
// The whole world: the client's copy is rebuilt from it and numbered as the server's.
class ClientDouble::WholeWorld final : public Server::ServerActionSyncWorld {
public:
    // The blob is kept by the base class while reading; the client's world is replaced in
    // execute(), in the action's turn within the batch.
    explicit WholeWorld(ClientDouble& client) : m_client(client) {}
    void execute(Shared::ActionContext&) override
    {
        // A wrong marker means that the fields before it were read out of step with how they were
        // written. The expectation records the test failure and the execution still goes on.
        EXPECT_EQ(endMarker(), Server::ServerActionSyncWorld::kEndMarker);
        // The translation and the sea map both refer to records of the old world, so both let go
        // of it before the world is released below. A new step that touches the old records
        // belongs before this line.
        m_client.m_translation.clear();
        if (m_client.m_seaMap) {
            m_client.m_seaMap->attachWorld(nullptr);
        }
        m_client.m_world.reset();
        // The first byte of the blob is not part of the saved world and is skipped by the load
        // below: a blob of 101 bytes gives 100 bytes to load, starting at offset 1. With one byte
        // or none there is nothing to load, and the client is left without a world, an empty
        // translation and a detached sea map.
        if (blob().size() <= 1) {
            return;
        }
        Core::RefPtr<Database::World> world;
        Serialization::loadObjectFromBytes(blob().data() + 1, static_cast<int>(blob().size() - 1), world);
        // The owner takes the loaded reference over. If the load gave no world, the check below
        // skips the numbering and the sea map, and the client stays without a world.
        m_client.m_world = Database::WorldOwner(std::move(world));
        if (m_client.m_world) {
            // Later actions name records by id, so the copy must be numbered just as the server
            // numbered its own world. Any result other than Ok would let those actions hit the
            // wrong records, hence the expectation at this point rather than a confusing
            // difference later.
            EXPECT_EQ(m_client.m_translation.registerWorld(m_client.m_world.get(), true),
                      Shared::Translation::AddResult::Ok);
            if (m_client.m_seaMap) {
                // AsCopied tells the sea map that the movers come from a copied world. The client
                // has a sea map when it was made with rules; without them this step is skipped.
                m_client.m_seaMap->attachWorld(m_client.m_world.get(), Shared::SeaMapPlacement::AsCopied);
            }
        }
    }

private:
    ClientDouble& m_client;
};

// The reading is inherited from the server's class; execute() is replaced so that the flag that
// was read lands in the double, where a test can ask for it.
class ClientDouble::Paused final : public Server::ServerActionSystemPauseSend {
public:
    explicit Paused(ClientDouble& client) : m_client(client) {}
    void execute(Shared::ActionContext&) override { m_client.m_paused = paused(); }

private:
    ClientDouble& m_client;
};

// The world step: the client's world keeps the server's time.
class ClientDouble::Clock final : public Server::ServerActionSystemTime {
public:
    // Reading is left to the server's class. The work is in execute(), which decides from the
    // distance between the two clocks whether the sea map moves too.
    explicit Clock(ClientDouble& client) : m_client(client) {}
    void execute(Shared::ActionContext&) override
    {
        // A time that arrives before any world, or after a blob without one, has no clock to set
        // and is dropped.
        if (!m_client.m_world) {
            return;
        }
        // A clock one past the last is a step of the server's world: the client's copies take it
        // first. A clock set further on (a test moving the time to an event's due step) moves
        // nothing on the sea map.
        if (m_client.m_seaMap && step() == m_client.m_world->worldTime() + 1) {
            // With the client's clock at 100, a step of 101 moves the sea map's copies and then
            // becomes the time, while a step of 500 or a repeated 100 sets the time alone. The
            // copies move while the world's clock still shows the old step, so this call has to
            // stay before setWorldTime().
            m_client.m_seaMap->stepCopy();
        }
        m_client.m_world->setWorldTime(step());
    }

private:
    ClientDouble& m_client;
};

// A server class that cannot be derived from, read as it is; the client applies what it read.
template <class Read>
class ClientDouble::ReadAndApply final : public Shared::Sv2ClAction {
public:
    using Apply = void (ClientDouble::*)(const Read&);
    // The wrapper takes the type of the class it wraps, so it passes in the queue for an action of
    // that type. Instead of deriving from Read it holds one and forwards to it, and execute()
    // calls the given member function of the double with what was read.
    ReadAndApply(ClientDouble& client, Apply apply)
        : Shared::Sv2ClAction(Read::kType), m_client(client), m_apply(apply)
    {
    }
    // Writing, reading and describing are passed on unchanged, so the stream format and the logged
    // text are those of the wrapped class.
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        m_read->write(translation, out);
    }
    void read(Shared::Translation& translation, Shared::ActionReader& in) override
    {
        m_read->read(translation, in);
    }
    // The wrapped action's own execute() is not called; the double's apply function takes its
    // place and works on the client's world and translation.
    void execute(Shared::ActionContext&) override { (m_client.*m_apply)(*m_read); }
    std::string describe() const override { return m_read->describe(); }

private:
    ClientDouble& m_client;
    Apply m_apply;
    // Created together with the wrapper, so that write(), read() and describe() have an object to
    // forward to from the start.
    Core::RefPtr<Read> m_read = Core::makeRef<Read>();
};

// Without rules there is no sea map, and the context gets a null one. The context's initializer
// reads m_seaMap, so m_seaMap has to be declared before m_context in the class: members are
// initialised in the order of their declaration, not in the order written here.
ClientDouble::ClientDouble(const Shared::DataMgr* rules, HarnessMaps maps)
    : m_seaMap(rules != nullptr ? std::make_unique<Shared::SeaMap>(*rules) : nullptr),
      m_context(m_seaMap.get(), &m_translation, rules)
{
    // A map the caller leaves out is replaced by the double's own blank one. The sea map and the
    // context are given the same navigation map, so positions mean the same to both.
    const Shared::NavMap* navMap = maps.navMap != nullptr ? maps.navMap : m_blank.navMap.get();
    if (m_seaMap) {
        m_seaMap->setNavMap(navMap);
    }
    m_context.setNavMap(navMap);
    m_context.setNames(maps.names != nullptr ? maps.names : m_blank.names.get());
    // The creators below capture this double by pointer, and the actions they make write into its
    // members. The double must therefore stay at its address for as long as its queue can create
    // or run actions.
    m_queue.setCreator(Shared::Sv2ClActionType::SyncWorld, [this] { return new WholeWorld(*this); });
    m_queue.add<Server::ServerActionSystemPause>();
    m_queue.setCreator(Shared::Sv2ClActionType::SystemPause, [this] { return new Paused(*this); });
    m_queue.add<Server::ServerActionSystemSpeed>();
    m_queue.add<Server::ServerActionSystemLink>();
    m_queue.setCreator(Shared::Sv2ClActionType::SystemTime, [this] { return new Clock(*this); });
    m_queue.add<Server::ServerActionSystemSaved>();
    m_queue.add<Server::ServerActionSystemFailure>();
    m_queue.add<Server::ServerActionGameEnd>();
    // Changes acts while the batch is being read, unlike the other classes made here, which act
    // when executed. Fields of existing records are thus in place before the first action of the
    // batch runs.
    m_queue.setCreator(Shared::Sv2ClActionType::Sync, [this] { return new Changes(*this); });
    // The world's figures a client asks for carry changes the regular synchronisation then
    // leaves out: the client's copy takes them.
    m_queue.setCreator(Shared::Sv2ClActionType::SyncWorldCitizen, [this] {
        return new ReadAndApply<Server::ServerActionSyncWorldCitizen>(*this, &ClientDouble::applyCitizens);
    });
    m_queue.setCreator(Shared::Sv2ClActionType::SyncWorldProduction, [this] {
        return new ReadAndApply<Server::ServerActionSyncWorldProduction>(*this, &ClientDouble::applyProduction);
    });
    // What the players are told changes no record: read and passed over.
    m_queue.add<Server::ServerActionMessageUserMessage>();
    m_queue.add<Server::ServerActionMessageVideo>();
    m_queue.add<Server::ServerActionMessageRival>();
    m_queue.add<Server::ServerActionMessageBuildingUpgraded>();
    m_queue.add<Server::ServerActionMessageSelectionFailed>();
    m_queue.add<Server::ServerActionMessageSeaMapUpdate>();
    // A seat's battle ship is the server's to keep; a broadside applies to the client's copy.
    m_queue.add<Server::ServerActionSeaBattleSendSelectShip>();
    m_queue.add<Server::ServerActionSeaBattleSendShipFire>();
}

// The order matters: the sea map lets go of the world first, then the queued actions go, then the
// ids. After that the members can be destroyed in whatever order the class declares them, without
// the sea map still being attached to a world that is gone.
ClientDouble::~ClientDouble()
{
    if (m_seaMap) {
        m_seaMap->attachWorld(nullptr);
    }
    m_queue.clear();
    m_translation.clear();
}

// The whole batch is read before any of its actions executes. The log is filled between the two
// steps, while the actions are still queued, so it tells what came off the stream, in stream
// order, and not what the execution made of it.
void ClientDouble::read(std::span<const std::uint8_t> stream)
{
    m_queue.deserialize(stream, m_translation);
    // Keeping the description of each action grows with every batch; forgetClientActions() turns
    // it off for long runs.
    if (m_keepRead) {
        for (const auto* action = m_queue.head(); action != nullptr; action = action->next()) {
            m_read.push_back({action->typeByte(), action->describe()});
        }
    }
    m_queue.executeAll(m_context);
}

// The descriptions come back in the order the actions were read, across batches. The list is empty
// when no action of the type was logged, which is also the case after forgetClientActions() has
// emptied the log.
std::vector<std::string> ClientDouble::fieldsOf(Shared::Sv2ClActionType type) const
{
    std::vector<std::string> found;
    for (const ReadAction& action : m_read) {
        if (action.type == static_cast<std::uint8_t>(type)) {
            found.push_back(action.fields);
        }
    }
    return found;
}

// The figures name their town by its index in the game, not by its record id, so each is looked up
// among the client's towns. A figure whose town isn't found changes nothing, and figures that
// arrive before a world are dropped.
void ClientDouble::applyCitizens(const Server::ServerActionSyncWorldCitizen& action)
{
    if (!m_world) {
        return;
    }
    for (const auto& figures : action.figures()) {
        for (const auto& town : m_world->towns()) {
            // The market belongs to the match because the citizens are counted in it: a town
            // without one is passed over as a whole, so its wealth isn't set either.
            if (town && town->index == figures.town && town->market() != nullptr) {
                town->market()->setCountValue(figures.citizens);
                town->setWealth(figures.satisfaction);
                break;
            }
        }
    }
}

// The office is found by its record id. An unknown id or a record of another kind makes the cast
// give null, and the action then has no effect on the client; a wrong number shows later, when the
// worlds are compared.
void ClientDouble::applyProduction(const Server::ServerActionSyncWorldProduction& action)
{
    const auto id = static_cast<std::uint32_t>(action.officeId());
    if (auto* office = dynamic_cast<Database::Office*>(m_translation.find(id))) {
        office->settings.workerMax = action.slots();
    }
}

namespace {

// A field of a record that no action and no synchronised body carries: the client cannot
// know it, so the comparison takes the server's value.
struct ServerOnlyField {
    // The two texts say what is excused and why a client can't know it; a new entry needs both,
    // since they are the grounds for not comparing a value. The comparison itself works through
    // copy.
    const char* field;
    const char* reason;
    // Records the server's field names are found on the client by their ids.
    void (*copy)(Database::Data& server, Database::Data& client, const Shared::Translation& clientIds);
};
// compareWorldWith() calls the copy function of each entry for every mapped record, so an entry
// picks its records with a dynamic_cast and leaves the others untouched. An entry should take over
// no more than the server keeps to itself: whatever is copied here can no longer show up as a
// difference.
std::span<const ServerOnlyField> serverOnlyFields()
{
    // The count must equal the number of entries. With too many entries the code doesn't compile,
    // but with too few the remaining places are filled with null pointers, and the comparison
    // would call a null copy function. Raise or lower the number together with the list. The table
    // is built on the first call and lives until the program ends, so the returned span stays
    // valid.
    static const std::array<ServerOnlyField, 53> fields{{
        {"a ship's hit points within their thousand",
         "the server tells the clients a ship's hit points when their thousands change, not at every point "
         "a hull loses or gains",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* ship = dynamic_cast<const Database::Ship*>(&server)) {
                 // The static_cast here and in the entries below is sound because
                 // compareWorldWith() has already checked that both records under an id have the
                 // same dynamic type. Only the server's record needs the dynamic_cast.
                 auto& copy = static_cast<Database::Ship&>(client);
                 // Integer division keeps the check on the part the clients are told. 7450 on the
                 // server and 7900 on the client both give 7, and the server's value is taken.
                 // 7999 and 8001 give 7 and 8, so the client keeps its value and the comparison
                 // reports it.
                 if (copy.hitPoints() / 1000 == ship->hitPoints() / 1000) {
                     copy.setHitPoints(ship->hitPoints());
                 }
             }
         }},
        {"the good of a construction site's slot that holds nothing",
         "a slot is empty once its amount is 0; the client takes a slot's good only with an amount and "
         "keeps an empty slot free, the server keeps the good it named",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* site = dynamic_cast<const Database::BuildingConstruction*>(&server)) {
                 auto& copy = static_cast<Database::BuildingConstruction&>(client);
                 for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
                     // Both amounts must be 0. If one side still holds something, the slot is left
                     // as it is, and the difference in good or amount remains to be found.
                     if (site->slotAmount()[slot] == 0 && copy.slotAmount()[slot] == 0) {
                         copy.applySlot(slot, site->slotGood()[slot], 0);
                     }
                 }
             }
         }},
        {"a stored event's due step",
         "the server's event queue schedules the events stored in towns and the world; no action carries "
         "the step (the town's body sends those of its elections and upgrades alone)",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             // The cast is to the base class of the events, so the due step is taken over for
             // every kind of stored event, including those whose step an action does carry.
             if (const auto* event = dynamic_cast<const Database::Event*>(&server)) {
                 static_cast<Database::Event&>(client).setDueTime(event->dueTime());
             }
         }},
        {"an elderman task's deadline",
         "the server times a task by its deadline and moves it as the task goes on; the task's update "
         "carries its due step, keys, kind and state but not the deadline",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* task = dynamic_cast<const Database::EventWorldEldermanEvent*>(&server)) {
                 static_cast<Database::EventWorldEldermanEvent&>(client).waitingStep = task->waitingStep;
             }
         }},
        {"a player's money counters of the day",
         "every money change books its amount on the server; the day's statistics sample hands the "
         "day's figures to the clients once a day",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* player = dynamic_cast<const Database::PlayerData*>(&server)) {
                 static_cast<Database::PlayerData&>(client).statistics().dayValues = player->statistics().dayValues;
             }
         }},
        {"a stored event's value drawn on the server",
         "a menace's seed and a research event's item are given to the record after its creation, for the "
         "server's own run of the event; the creation action carries the due step alone; the weather's "
         "storm timer is drawn anew by the server's weather runs",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             // The three kinds are separate classes that each have a value of their own, so the
             // record is tried against one after the other. Other events pass through without a
             // change and have their values compared.
             if (const auto* menace = dynamic_cast<const Database::EventTownMenace*>(&server)) {
                 static_cast<Database::EventTownMenace&>(client).value = menace->value;
             } else if (const auto* research = dynamic_cast<const Database::EventWorldResearch*>(&server)) {
                 static_cast<Database::EventWorldResearch&>(client).value = research->value;
             } else if (const auto* weather = dynamic_cast<const Database::EventWorldWeather*>(&server)) {
                 static_cast<Database::EventWorldWeather&>(client).value = weather->value;
             }
         }},
        {"a player's remembered store-keeper prices",
         "the new player's set-up puts both lists at the neutral 1.0, and a price the player gives a store "
         "keeper or a route stop is remembered, on the server alone; no change bit carries them, and the "
         "actions that use them (a keeper's creation or a setting put to use, a route stop's creation) carry "
         "the prices they took",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* player = dynamic_cast<const Database::PlayerData*>(&server)) {
                 auto& copy = static_cast<Database::PlayerData&>(client);
                 // Goes through both dimensions, each price set and each good in it, so the
                 // complete lists are the server's afterwards.
                 for (std::uint32_t side = 0; side < Database::PlayerData::kPriceSets; ++side) {
                     for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                         copy.setPriceFactor(side, good, player->priceFactor(side, good));
                     }
                 }
             }
         }},
        {"a player's route counter",
         "the server numbers a player's new routes; the route's creation carries the number alone",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* player = dynamic_cast<const Database::PlayerData*>(&server)) {
                 static_cast<Database::PlayerData&>(client).setValueB(player->valueB());
             }
         }},
        {"a player's fertility counter",
         "the family's daily step counts it on the server; the clients see its births and deaths, which "
         "their actions carry",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* player = dynamic_cast<const Database::PlayerData*>(&server)) {
                 static_cast<Database::PlayerData&>(client).family().lastValue = player->family().lastValue;
             }
         }},
        {"a trade route's running round and the stops it is at",
         "the route collects the round's sums, loads and legs and moves its current and last traded stop on "
         "the server; the clients see a round's figures when it closes",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* route = dynamic_cast<const Database::AutoTradeLogic*>(&server)) {
                 // The route picks for itself which of its fields belong to the running round; a
                 // field added to that state has to be covered by takeRunningState() to be excused
                 // here.
                 static_cast<Database::AutoTradeLogic&>(client).takeRunningState(*route);
             }
         }},
        {"a town's steps of its last plague and its last fire",
         "the outbreak rules note them on the server for their own timing; no body carries them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 auto& copy = static_cast<Database::Town&>(client);
                 copy.status.flagTime = town->status.flagTime;
                 copy.status.fireTime = town->status.fireTime;
             }
         }},
        {"a town's steps of its last drought, autumn storm and snowstorm",
         "a spell of extreme weather notes when it began through the status's own operation, for the "
         "server's spacing of the next spell; a client is told the weather a town has when it looks, so "
         "a spell that began and ended while it looked elsewhere never reaches its copy",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 auto& copy = static_cast<Database::Town&>(client).status;
                 // These three steps are taken over, while the current weather type isn't touched
                 // by this entry and still has to match.
                 copy.slotType0 = town->status.slotType0;
                 copy.slotType6 = town->status.slotType6;
                 copy.slotType10 = town->status.slotType10;
             }
         }},
        {"a town's season end step",
         "the server's weather step works out when a town's season ends, for its own timing; the clients are "
         "sent the season alone",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 static_cast<Database::Town&>(client).status.valueB = town->status.valueB;
             }
         }},
        {"a town's weather type before the current one",
         "the clients are told the current weather type when they look at the town; the type it replaced "
         "on the server is the one before the last change, which they see only when they looked in between",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 static_cast<Database::Town&>(client).status.previousType = town->status.previousType;
             }
         }},
        {"the name generator's counters",
         "the server picks the names of new people and convoys and counts each use; the clients receive "
         "the chosen names in the actions that create them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 static_cast<Database::World&>(client).nameUsage() = world->nameUsage();
             }
         }},
        {"the towns' last mission-offer days",
         "the server's mission scripts alone read when a town last offered its missions; no action carries "
         "the days",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 static_cast<Database::World&>(client).missionBlock().townWords = world->missionBlock().townWords;
             }
         }},
        {"a convoy's castaway home town",
         "the server alone pays a castaway's reward by his home town; the convoy's flag word tells the clients "
         "whether one is aboard",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&server)) {
                 static_cast<Database::Convoy&>(client).setNamedTown(convoy->namedTown());
             }
         }},
        {"a captain's learning between whole levels",
         "the server keeps the fractions of a captain's skills, his step and repair counters and the town "
         "of his last trade lesson; the clients are sent the skills when a whole level changes",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             if (const auto* captain = dynamic_cast<const Database::Captain*>(&server)) {
                 auto& copy = static_cast<Database::Captain&>(client);
                 // The setters below may mark the record as changed. The client's change bits are
                 // therefore noted first and put back after the skills are set, so that copying
                 // the fractions doesn't leave marks that no action caused.
                 const std::uint32_t bits = copy.changeBits();
                 for (std::uint32_t skill = 0; skill < Database::Captain::kSkillCount; ++skill) {
                     const float value = captain->getSkill(skill);
                     // The fraction is taken when both sides are on the same whole level. If the
                     // levels differ, the client missed an update it should have been sent, and
                     // its skill stays as it is for the comparison to report.
                     if (Database::Captain::levelOf(value) == Database::Captain::levelOf(copy.getSkill(skill))) {
                         copy.setSkill(skill, value);
                     }
                 }
                 // markChanged() adds bits to those already set, so the marks made by the copying
                 // are cleared before the noted ones are restored.
                 copy.clearChangeBits();
                 copy.markChanged(bits);
                 copy.setBytes(captain->byteV(), captain->byteW());
                 const Database::Dataset* town = captain->recordU();
                 // A pointer to the server's record must not end up in the client's world. The
                 // client's own record with the same id is looked up instead; the result is null
                 // when the server names none or when the client has no such record of the right
                 // kind.
                 copy.setRecordU(town != nullptr ? dynamic_cast<Database::Dataset*>(clientIds.find(town->id()))
                                                 : nullptr);
             }
         }},
        {"a town's departure counter",
         "the computer's trading convoys count their departures from a town on the server; no body carries "
         "the count",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 static_cast<Database::Town&>(client).visits = town->visits;
             }
         }},
        {"a town's days under blockade",
         "a town without a defence convoy counts the days of its blockade on the server; no body carries "
         "the count",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 static_cast<Database::Town&>(client).status.blockadeCounter = town->status.blockadeCounter;
             }
         }},
        {"a convoy's target while it lies in port",
         "the server's trade AI chooses where a convoy in port goes next; the clients are told the target "
         "with the departure",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* convoy = dynamic_cast<const Database::Convoy*>(&server);
             // A convoy at sea and one that follows another are left alone, because there the
             // target is something the clients are told. Without this condition a wrong target on
             // a sailing convoy would be overwritten and go unnoticed.
             if (convoy == nullptr || convoy->getTown() == nullptr || convoy->followTarget() != nullptr) {
                 return;
             }
             auto& copy = static_cast<Database::Convoy&>(client);
             copy.setTargetPosition(convoy->targetCell());
             if (const Database::Hideout* target = convoy->targetTown()) {
                 // The target is the client's own record, found by the id of the server's. When
                 // the server's convoy has no target town, this step is skipped.
                 copy.setTargetTown(dynamic_cast<Database::Hideout*>(clientIds.find(target->id())));
             }
         }},
        {"a convoy's load history",
         "the server records a convoy's load as it leaves port, for the computer traders' fleet review; no "
         "action carries it",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&server)) {
                 static_cast<Database::Convoy&>(client).setLoadHistory(convoy->loadHistory());
             }
         }},
        {"a town road's side markers",
         "the server's building-site search notes on each road how far its two sides are taken; no action "
         "carries the marks",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 auto& roads = static_cast<Database::Town&>(client).map.roads();
                 const auto& own = town->map.roads();
                 // Ids can have gaps and the two road nets can differ in length, so the loop stops
                 // at the shorter one and skips missing segments. A road that one side lacks isn't
                 // hidden by this, as the markers alone are copied.
                 for (std::uint16_t id = 0; id < own.segmentCount() && id < roads.segmentCount(); ++id) {
                     const Database::RoadSegment* segment = own.segment(id);
                     Database::RoadSegment* copy = roads.segment(id);
                     if (segment != nullptr && copy != nullptr) {
                         copy->setSideMarker(0, segment->bytes()[0]);
                         copy->setSideMarker(1, segment->bytes()[1]);
                     }
                 }
             }
         }},
        {"a building's closed link slots",
         "the server's row, block and site rules close the free link slots they have tried, for their own "
         "later searches; no action carries the marks",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* building = dynamic_cast<const Database::Building*>(&server)) {
                 auto& copy = static_cast<Database::Building&>(client);
                 for (std::size_t slot = 0; slot < Database::Building::kLinkCount; ++slot) {
                     // A slot counts as closed when neither side has a building linked in it.
                     // Where a link exists on one side, its index is a real part of the link and
                     // is left to be compared.
                     if (!building->links[slot] && !copy.links[slot]) {
                         copy.linkIndex[slot] = building->linkIndex[slot];
                     }
                 }
             }
         }},
        {"a ship's wear between hit points",
         "the server adds each step's wear at sea to a ship's accumulator; the clients are sent the hit points "
         "that whole units of it cost",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* ship = dynamic_cast<const Database::Ship*>(&server)) {
                 static_cast<Database::Ship&>(client).setWear(ship->wear());
             }
         }},
        {"the world's schedule of its monthly ship demand and business founding",
         "the two events keep their next due steps and the demand's alternating kind in the world for the "
         "server's own schedule after a load; no action carries them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 auto& copy = static_cast<Database::World&>(client);
                 copy.setValueE(world->valueE());
                 copy.setFlagF(world->flagF());
                 copy.setValueG(world->valueG());
             }
         }},
        {"a player's menace counters",
         "the menace requests raise a region's counter and the town menace lowers it on the server, which "
         "alone decides when a menace is ripe; no body carries them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* player = dynamic_cast<const Database::PlayerData*>(&server)) {
                 auto& copy = static_cast<Database::PlayerData&>(client);
                 for (std::uint32_t region = 0; region < Database::kRegionCount; ++region) {
                     copy.setMenaceCounter(region, player->menaceCounter(region));
                 }
             }
         }},
        {"a convoy's storm-avoidance counter",
         "the server counts a convoy's steps since its last storm, for the computer convoys' evasion; no "
         "action carries it",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&server)) {
                 static_cast<Database::Convoy&>(client).setByteM(convoy->byteM());
             }
         }},
        {"an office balance's values per period",
         "the server books each period's value for its own rolling sums; the clients are sent the sums",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* balance = dynamic_cast<const Database::OfficeBalance*>(&server)) {
                 auto& copy = static_cast<Database::OfficeBalance&>(client);
                 for (std::uint32_t k = 0; k < Database::OfficeBalance::kCategoryCount; ++k) {
                     // category() gives a copy of the values, whose first kPeriodCount entries are
                     // replaced by the server's before the whole is written back. Whatever follows
                     // the periods stays the client's own, so the sums the clients are sent are
                     // still compared.
                     Database::OfficeBalance::Category values = copy.category(k);
                     std::copy_n(balance->category(k).begin(), Database::OfficeBalance::kPeriodCount, values.begin());
                     copy.setCategory(k, values);
                 }
             }
         }},
        {"a town's famine, shortage and supply counters and the end of its last famine",
         "the town's consumption counts them on the server for its famine rule; the clients are sent the "
         "flags they raise",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 auto& copy = static_cast<Database::Town&>(client).status;
                 copy.counterA = town->status.counterA;
                 copy.counterB = town->status.counterB;
                 copy.twentyBytes = town->status.twentyBytes;
                 copy.clearTime = town->status.clearTime;
             }
         }},
        {"a market's consumption remainders",
         "the fractions of a unit the citizens have eaten are the server's to carry from day to day; the "
         "clients are sent the whole units of the stock",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* market = dynamic_cast<const Database::TradeContainer*>(&server)) {
                 auto& copy = static_cast<Database::TradeContainer&>(client);
                 for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                     copy.setConsumptionRemainder(good, market->consumptionRemainder(good));
                 }
             }
         }},
        {"a mayor's accounts per day and the day they are at",
         "the town's day books each day's entries on the server for its ten-day sums; the clients are sent "
         "the sums and the balance",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* balance = dynamic_cast<const Database::MayorBalance*>(&server)) {
                 auto& copy = static_cast<Database::MayorBalance&>(client);
                 for (std::uint32_t k = 0; k < Database::MayorBalance::kCategoryCount; ++k) {
                     // As with the office balance, the values per day are the server's afterwards
                     // and the rest of the category is still the client's. The day the balance is
                     // at has to come along below, because it tells which of these places is the
                     // current one.
                     Database::MayorBalance::Category values = copy.category(k);
                     std::copy_n(balance->category(k).begin(), Database::MayorBalance::kPeriodCount, values.begin());
                     copy.setCategory(k, values);
                 }
                 copy.setPeriod(balance->period());
             }
         }},
        {"an office balance's day and its administrator and waiting marks",
         "the server moves the balance to a new day and keeps the days an administrator was present and whether "
         "a building site of the office waits for goods; the clients are sent the sums, the administrator's day "
         "counts and the flag word that says the site waits",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* balance = dynamic_cast<const Database::OfficeBalance*>(&server)) {
                 auto& copy = static_cast<Database::OfficeBalance&>(client);
                 // These three belong to the record as a whole; its values per period are dealt
                 // with by an entry of their own above.
                 copy.setPeriod(balance->period());
                 copy.setValueB(balance->valueB());
                 copy.setByteA(balance->byteA());
             }
         }},
        {"an office's step before which its worker shortage is not news",
         "the server sets it when a business or a building of the later types is finished and reads it in the "
         "office's day and advisor; the clients are sent the balance's shortage flag that it holds back",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* office = dynamic_cast<const Database::Office*>(&server)) {
                 static_cast<Database::Office&>(client).valueA = office->valueA;
             }
         }},
        {"the fractions of a unit that offices make and keep",
         "the server carries a production slot's and the storage's parts of a unit from day to day; the clients "
         "are sent the whole units",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             // One entry serves two kinds of record: an office keeps the fractions of its
             // production slots in its settings, a storage keeps one fraction for each good. A
             // record that is neither is left as it is.
             if (const auto* office = dynamic_cast<const Database::Office*>(&server)) {
                 static_cast<Database::Office&>(client).settings.slotValueA = office->settings.slotValueA;
             } else if (const auto* storage = dynamic_cast<const Database::LimitedContainer*>(&server)) {
                 auto& copy = static_cast<Database::LimitedContainer&>(client);
                 for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                     copy.setValueD(good, storage->valueD(good));
                 }
             }
         }},
        {"the computer's steering of a real-time sea battle",
         "the server's step keeps each side's next planning step and each battle ship's wanted heading, rudder, "
         "attack slot and close-range flag; the clients only see where the ships sail (the wanted heading's "
         "change bit is never sent)",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             // The battle holds the next planning step of both sides, the ships hold their own
             // steering values. They are separate mapped records, so each comes by here on its
             // own.
             if (const auto* battle = dynamic_cast<const Database::SeaBattle*>(&server)) {
                 static_cast<Database::SeaBattle&>(client).setPartiesDue(battle->firstPartyDue(),
                                                                        battle->secondPartyDue());
             } else if (const auto* ship = dynamic_cast<const Database::SeaBattleShip*>(&server)) {
                 auto& copy = static_cast<Database::SeaBattleShip&>(client);
                 copy.setCourse(ship->course());
                 copy.setTurnSteps(ship->turnSteps());
                 copy.setByteC(ship->byteC());
                 copy.setByteD(ship->byteD());
             }
         }},
        {"a market's daily demand per good",
         "the town's threshold rule works it out on the server for the server's own traders and events; the "
         "market's body carries the thresholds but not the demand",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* market = dynamic_cast<const Database::TradeContainer*>(&server)) {
                 auto& copy = static_cast<Database::TradeContainer&>(client);
                 for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                     copy.setValueC(good, market->valueC(good));
                 }
             }
         }},
        {"a trek's load history",
         "each side records the load as the trek's departure applies; the trades of the step it leaves in "
         "reach the clients' cargo after the departure, so only the server's record holds them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* trek = dynamic_cast<const Database::Trek*>(&server)) {
                 static_cast<Database::Trek&>(client).setLoadHistory(trek->loadHistory());
             }
         }},
        {"a standing trek's target",
         "the trek AI picks the town a trek standing in a town goes to next on the server; the clients learn "
         "the target from the trek's departure",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* trek = dynamic_cast<const Database::Trek*>(&server);
             // A trek on its way has no location and is left alone: its target came with the
             // departure and has to match.
             if (trek == nullptr || trek->location() == nullptr) {
                 return;
             }
             const Database::Dataset* target = trek->recordX();
             // Unlike the target town of a convoy in port, a missing target is taken over too: if
             // the server's trek has none, the client's is set to null.
             static_cast<Database::Trek&>(client).setRecordX(
                 target != nullptr ? dynamic_cast<Database::Dataset*>(clientIds.find(target->id())) : nullptr);
         }},
        {"a convoy's expedition target",
         "the expedition order keeps the position to explore for the server's start of the expedition; "
         "the clients learn it from the expedition's creation",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* convoy = dynamic_cast<const Database::Convoy*>(&server)) {
                 static_cast<Database::Convoy&>(client).setValueL(convoy->valueL());
             }
         }},
        {"the remaining effort of research items not being researched",
         "the research block's body carries the current item's remaining effort alone; an item whose "
         "research was cancelled gets its full effort back on the server, which the clients learn when "
         "it is researched again",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 const Database::Research& research = world->research();
                 auto& copy = static_cast<Database::World&>(client).research().remainingValues;
                 for (std::size_t item = 0; item < research.remainingValues.size() && item < copy.size(); ++item) {
                     // The current item is the one value the clients are sent, so it is skipped
                     // and compared. With item 3 being researched, items 0 to 2 and from 4 on are
                     // copied, and a wrong effort for item 3 is still reported.
                     if (item != research.currentIndex) {
                         copy[item] = research.remainingValues[item];
                     }
                 }
             }
         }},
        {"the world economy's pool, import balances and ship-creation turn",
         "the weekly decay of the world's goods pool, the daily growth and deliveries of an import's balance "
         "and the ship creation's turn through the traders are the server's own events; no action or body "
         "carries them (a delivery reaches the clients as the market's stock)",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 const Database::GoodsContainer& pool = world->pirates().stock;
                 auto& copy = static_cast<Database::World&>(client).pirates().stock;
                 // Amount and price of a good are set together, since the pool stores them as a
                 // pair; the loop covers the complete pool.
                 for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                     copy.setGoods(good, pool.amount(good), pool.price(good));
                 }
             } else if (const auto* import = dynamic_cast<const Database::EventWorldImport*>(&server)) {
                 static_cast<Database::EventWorldImport&>(client).balance = import->balance;
             } else if (const auto* creation = dynamic_cast<const Database::EventWorldShipCreation*>(&server)) {
                 static_cast<Database::EventWorldShipCreation&>(client).traderIndex = creation->traderIndex;
             }
         }},
        {"the named pirate's hunt",
         "the hunt's event notes the attacks on merchants, the convoy it hunts, the pirate's convoy it sent "
         "and the step before which it rests on the server; no action carries them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* hunt = dynamic_cast<const Database::EventWorldBunteKuh*>(&server);
             if (hunt == nullptr) {
                 return;
             }
             auto& copy = static_cast<Database::EventWorldBunteKuh&>(client);
             // Turns a convoy of the server into the client's convoy with the same id. Null stays
             // null, and an id that is no convoy on the client gives null as well, so the client's
             // event ends up with records of its own world.
             const auto clientConvoy = [&clientIds](const Database::Convoy* convoy) {
                 return convoy != nullptr ? dynamic_cast<Database::Convoy*>(clientIds.find(convoy->id())) : nullptr;
             };
             copy.earliestStep = hunt->earliestStep;
             copy.value = hunt->value;
             copy.pirateConvoy = clientConvoy(hunt->pirateConvoy.get());
             copy.secondConvoy = clientConvoy(hunt->secondConvoy.get());
         }},
        {"a raid's progress",
         "the server runs a raid: its state, target, prey, sea point, raid position, legs and plunder mark "
         "change on the server alone; the clients keep the record as the raid's start made it until its end "
         "takes it away",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* raid = dynamic_cast<const Database::EventHideoutRaid*>(&server);
             if (raid == nullptr) {
                 return;
             }
             // The raid's records can be of several kinds, so the lookup goes through their common
             // base class. As elsewhere in this table, the client gets its own record with the
             // same id or null, not a pointer into the server's world.
             const auto onClient = [&clientIds](const Database::Dataset* record) {
                 return record != nullptr ? dynamic_cast<Database::Dataset*>(clientIds.find(record->id())) : nullptr;
             };
             auto& copy = static_cast<Database::EventHideoutRaid&>(client);
             copy.raidState = raid->raidState;
             copy.thirdRecord = onClient(raid->thirdRecord.get());
             copy.fourthRecord = onClient(raid->fourthRecord.get());
             copy.valueA = raid->valueA;
             copy.valueB = raid->valueB;
             copy.valueC = raid->valueC;
             copy.byteA = raid->byteA;
             copy.lastValue = raid->lastValue;
         }},
        {"a raider's pursuit",
         "the raid rules aim a raiding convoy at its prey or a town on the server; the clients see where it "
         "sails, and that it follows nothing once the raid lets its prey go",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* convoy = dynamic_cast<const Database::Convoy*>(&server);
             // Limited to convoys under the raider order. For the others the pursuit is something
             // the clients are told, and a difference there has to be found.
             if (convoy == nullptr || convoy->state() != Shared::kOrderRaider) {
                 return;
             }
             auto& copy = static_cast<Database::Convoy&>(client);
             // Both targets are cleared before the server's are put in, so a prey or a town that
             // the server's convoy no longer has doesn't remain on the client.
             copy.setTargetTown(nullptr);
             copy.setFollowTarget(nullptr);
             if (const Database::Convoy* followed = convoy->followTarget()) {
                 copy.setFollowTarget(dynamic_cast<Database::Convoy*>(clientIds.find(followed->id())));
             }
             copy.setTargetPosition(convoy->targetCell());
             if (const Database::Hideout* target = convoy->targetTown()) {
                 copy.setTargetTown(dynamic_cast<Database::Hideout*>(clientIds.find(target->id())));
             }
         }},
        {"a siege's bookkeeping",
         "the siege rules keep the siege's state and start, the attack slots with their targets, the towers' "
         "links to the slots and the soldiers' next action steps, columns and ranks on the server; no body "
         "carries them",
         [](Database::Data& server, Database::Data& client, const Shared::Translation& clientIds) {
             const auto* battle = dynamic_cast<const Database::TownBattle*>(&server);
             if (battle == nullptr) {
                 return;
             }
             auto& copy = static_cast<Database::TownBattle&>(client);
             // The siege state takes a new value only before the assault.
             const std::uint32_t phase = copy.state();
             // The mode can be changed while the state is 0, so the state is set to 0 for the
             // moment of the copy. The client's own state then goes back in, not the server's, so
             // a client in the wrong phase of the battle is still noticed.
             copy.setState(0);
             copy.setMode(battle->mode());
             copy.setState(phase);
             copy.setValueB(battle->valueB());
             for (std::size_t j = 0; j < Database::TownRam::kEntryCount; ++j) {
                 const Database::TownBattleEntry& slot = battle->ram().entries[j];
                 Database::TownBattleEntry& slotCopy = copy.ram().entries[j];
                 // The slot's target is looked up in the client's world by id; the other values of
                 // the slot are plain numbers and can be assigned as they are.
                 slotCopy.record = slot.record ? dynamic_cast<Database::Dataset*>(clientIds.find(slot.record->id()))
                                               : nullptr;
                 slotCopy.value = slot.value;
                 slotCopy.time = slot.time;
                 slotCopy.index = slot.index;
                 slotCopy.last = slot.last;
             }
             // The loops over towers and soldiers stop at the shorter list. A missing tower or
             // soldier isn't made up for here, so differing numbers still show in the save form.
             for (std::size_t i = 0; i < battle->towers().size() && i < copy.towers().size(); ++i) {
                 copy.towers()[i].byteA = battle->towers()[i].byteA;
             }
             for (std::size_t i = 0; i < battle->soldiers().size() && i < copy.soldiers().size(); ++i) {
                 const Database::TownSoldier& soldier = battle->soldiers()[i];
                 Database::TownSoldier& soldierCopy = copy.soldiers()[i];
                 soldierCopy.target = soldier.target;
                 soldierCopy.byteA = soldier.byteA;
                 soldierCopy.byteB = soldier.byteB;
             }
         }},
        {"a siege's walkers between the points of their paths",
         "the server walks the ram and the soldiers along their paths at each due step, and a client walks its "
         "copies as it draws them: a client's copy is walked to the server's step and must hold the same points "
         "ahead; where it stands, its motion and its facing between the points are the server's (the facing a "
         "soldier takes at its place is never sent)",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             const auto* battle = dynamic_cast<const Database::TownBattle*>(&server);
             if (battle == nullptr) {
                 return;
             }
             auto& copy = static_cast<Database::TownBattle&>(client);
             // Adding -0 keeps every coordinate as it is, -0 included.
             const Database::Vector2 same{-0.0f, -0.0f};
             // Brings the client's walker to the server's step and takes the server's position
             // between two points, on the condition that both then have the same points ahead. If
             // they don't, the client was sent another path or missed one, and its walker is left
             // as it stands so that the comparison reports it.
             const auto follow = [&same](const Database::TownBattleWalker& walker,
                                         Database::TownBattleWalker& walkerCopy) {
                 walkerCopy.advanceTo(walker.step());
                 if (walkerCopy.pendingPoints() == walker.pendingPoints()) {
                     walkerCopy.copyPathShifted(walker, same);
                 }
             };
             // The ram and the soldiers walk by the same rules, so one function serves both;
             // soldiers are paired by their place in the list.
             follow(battle->ram(), copy.ram());
             for (std::size_t i = 0; i < battle->soldiers().size() && i < copy.soldiers().size(); ++i) {
                 follow(battle->soldiers()[i], copy.soldiers()[i]);
             }
         }},
        {"the world's running pirate-name counter",
         "the server gives each new or returning pirate clan the next pirate name and moves the counter on; "
         "the clan's creation carries the name alone",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* world = dynamic_cast<const Database::World*>(&server)) {
                 static_cast<Database::World&>(client).pirates().value = world->pirates().value;
             }
         }},
        {"an expedition port's stocks and demand",
         "the server keeps what a far port has to sell and still asks for, for its expeditions' trade; the "
         "clients are sent the port's visit and level with each trade report",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* port = dynamic_cast<const Database::Port*>(&server)) {
                 auto& copy = static_cast<Database::Port&>(client);
                 // The accessors give references into the client's port, so these assignments
                 // change the record itself.
                 copy.amountsA() = port->amountsA();
                 copy.pairB() = port->pairB();
             }
         }},
        {"a town's upgrade countdown",
         "the server counts a town's unsuccessful upgrade checks towards a new project list; the town's body "
         "carries the list, its selection and its state, not the count",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* town = dynamic_cast<const Database::Town*>(&server)) {
                 static_cast<Database::Town&>(client).upgrades.byteC = town->upgrades.byteC;
             }
         }},
        {"a shipyard's research flag",
         "an upgraded shipyard building sets it on the server, which alone refreshes the yard's ship types "
         "from it; the yard's body carries the two type masks, not the flag",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* yard = dynamic_cast<const Database::ShipYard*>(&server)) {
                 static_cast<Database::ShipYard&>(client).setByteB(yard->byteB());
             }
         }},
        {"a sovereign's town values and his days since the region's last mission offer",
         "the sovereigns' day sets each town's value from its citizens and counts the days on the server; the "
         "clients are sent the targets the values move",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             const auto* sovereign = dynamic_cast<const Database::Sovereign*>(&server);
             if (sovereign == nullptr) {
                 return;
             }
             auto& copy = static_cast<Database::Sovereign&>(client);
             // Set aside for the same reason as with the captain: the setters below may mark
             // changes, and the client's marks should be the same after the copying as before.
             const std::uint32_t bits = copy.changeBits();
             const auto& entries = sovereign->towns();
             for (std::size_t i = 0; i < entries.size() && i < copy.towns().size(); ++i) {
                 const auto entry = static_cast<std::uint32_t>(i);
                 // The target is what the clients are sent, so it must survive the copying. It is
                 // read before the entry's value is set and written back after it; whatever
                 // setEntryValue() does to the target, the client's own one is compared.
                 const float target = copy.getEntryTarget(entry);
                 // The town index passed on is the client's own, so an entry that belongs to
                 // another town than on the server isn't put right by this call.
                 copy.setEntryValue(entry, copy.towns()[i].townIndex, entries[i].value);
                 copy.setEntryTarget(entry, target);
             }
             copy.setKind(sovereign->kind());
             copy.clearChangeBits();
             copy.markChanged(bits);
         }},
        {"the update count of a battle the rules fight out",
         "the server counts its updates of a sea battle resolved by the rules; the clients count only the "
         "steps of a battle fought in real time, which they step themselves",
         [](Database::Data& server, Database::Data& client, const Shared::Translation&) {
             if (const auto* battle = dynamic_cast<const Database::SeaBattle*>(&server)) {
                 // In a battle fought in real time both sides count the steps themselves, so there
                 // the count is left to be compared.
                 if (battle->outcome() != Database::SeaBattle::kRealTimeRunning) {
                     static_cast<Database::SeaBattle&>(client).setBattleStep(battle->battleStep());
                 }
             }
         }},
    }};
    return fields;
}

// The stored events only the server keeps: a town's outbreak timers (its status events of a
// plague or rats, and its fires), its store keepers' daily trade (the hiring's action makes
// the keeper alone) and a fallen pirate clan's return in the world's events are the server's
// own, made without an action and unknown to the clients. They are set aside
// while the server's save form is taken, and put back in their places.
class ServerOnlyEventsAside {
public:
    // Takes the events out of the world's own lists, so the world is changed for as long as this
    // object lives. Keep its scope to the saving alone: code that runs the server meanwhile would
    // miss these events.
    explicit ServerOnlyEventsAside(Database::World& world)
    {
        auto& worldEvents = world.worldEvents();
        // Walks from the back, so an erased entry doesn't shift those still to be looked at, and
        // each noted index is the event's place in the untouched list. The condition tests before
        // it counts down, which also covers an empty list with an unsigned index.
        for (std::size_t i = worldEvents.size(); i-- > 0;) {
            if (worldEvents[i] && worldEvents[i]->kind() == Database::EventWorldPirateClanRespawn::kKind) {
                // The reference stored here keeps the event alive after it is erased from the list
                // below, which may have held the last one.
                m_aside.push_back({&worldEvents, i, worldEvents[i]});
                worldEvents.erase(worldEvents.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (const auto& town : world.towns()) {
            if (!town || !town->dataPart) {
                continue;
            }
            auto& events = town->dataPart->events;
            for (std::size_t i = events.size(); i-- > 0;) {
                // An empty place in the list is treated as kind 0 instead of being dereferenced,
                // and stays in the list.
                const std::uint32_t kind = events[i] ? events[i]->kind() : 0;
                if (kind == Database::EventTownStatus::kKind || kind == Database::EventTownFire::kKind ||
                    kind == Database::EventTownStoreKeeper::kKind) {
                    m_aside.push_back({&events, i, events[i]});
                    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
        }
    }
    // Puts the events back in the reverse order of their removal, so that each noted index is
    // right again. From the list A S B F with S and F set aside, F went first (index 3), then S
    // (index 1). Going back, S enters A B at 1 and gives A S B, then F enters at 3 and gives A S B
    // F. In the other order index 3 would lie beyond the end of A B.
    ~ServerOnlyEventsAside()
    {
        for (auto it = m_aside.rbegin(); it != m_aside.rend(); ++it) {
            it->list->insert(it->list->begin() + static_cast<std::ptrdiff_t>(it->index), it->event);
        }
    }
    // A copy would put the same events back a second time when it is destroyed.
    ServerOnlyEventsAside(const ServerOnlyEventsAside&) = delete;
    ServerOnlyEventsAside& operator=(const ServerOnlyEventsAside&) = delete;

private:
    // Where an event came from. The list is held by plain pointer, so the world and its towns must
    // outlive this object and the lists must not be changed in between, or the index no longer
    // fits.
    struct Aside {
        Database::RecordArray<Database::Event>* list;
        std::size_t index;
        Core::RefPtr<Database::Event> event;
    };
    std::vector<Aside> m_aside;
};

// The mapped records in id order.
std::vector<std::pair<std::uint32_t, Database::Data*>> recordsById(const Shared::Translation& ids)
{
    // The translation's own order of going through its records isn't relied on. Sorted by id, the
    // records of both sides line up: the same position means the same id, on which the numbering
    // of imports in ownBody() and the pairing in differingRecords() rest.
    std::vector<std::pair<std::uint32_t, Database::Data*>> records;
    ids.forEachRecord([&](std::uint32_t id, Database::Data& record) { records.emplace_back(id, &record); });
    std::sort(records.begin(), records.end());
    return records;
}

// A record's own body in its save form: the world and the other mapped records stand in as
// imports, numbered in id order, so only what the record itself holds is written.
std::vector<std::uint8_t> ownBody(const Database::Data& record, const Database::World& world,
                                  const std::vector<std::pair<std::uint32_t, Database::Data*>>& records)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream, Serialization::BinaryOutArchive::Delivery::Staged);
    if (&record != &world) {
        // The world is the first import, so a record's link to it is written as a reference.
        // Without it the archive would follow the link and write the whole world into the record's
        // body.
        archive.registerImport(&world);
    }
    for (const auto& entry : records) {
        // The record itself is left out, because it is the one whose body is to be written. For
        // the second of the records 1, 2 and 3 the imports are the world, 1 and 3 on both sides,
        // so a link gets the same number on the server and on the client, and a differing byte
        // means a differing value or link.
        if (entry.second != &record) {
            archive.registerImport(entry.second);
        }
    }
    Serialization::TypeLibrary::instance()->saveConstruct(archive, &record);
    // Has to come before the bytes are used: the archive is set up for staged delivery, and
    // finishing it completes the body.
    archive.finish();
    return bytes;
}

// The world's own body, then each mapped record's in id order.
std::vector<std::vector<std::uint8_t>> ownBodies(Database::World& world, const Shared::Translation& ids)
{
    // Place 0 is the world's body, and place i belongs to records[i - 1]. Each body registers the
    // other records as imports anew, so the work grows with the square of their number; that is
    // acceptable because the bodies are needed just when a comparison has already failed.
    const auto records = recordsById(ids);
    std::vector<std::vector<std::uint8_t>> bodies{ownBody(world, world, records)};
    for (const auto& entry : records) {
        bodies.push_back(ownBody(*entry.second, world, records));
    }
    return bodies;
}

// The records whose own bodies differ between the two sides, for a failure message.
std::string differingRecords(Database::World& serverWorld, const Shared::Translation& serverIds,
                             Database::World& clientWorld, const Shared::Translation& clientIds)
{
    // So many records are described in full, and the rest are merely counted, which keeps the
    // message readable when one cause touches hundreds of records.
    constexpr std::size_t kNamed = 5;
    std::vector<std::vector<std::uint8_t>> server;
    {
        // The same events are set aside as for the full save form, so they aren't reported as the
        // difference. The block ends their absence right after the server's bodies are taken.
        const ServerOnlyEventsAside aside(serverWorld);
        server = ownBodies(serverWorld, serverIds);
    }
    const std::vector<std::vector<std::uint8_t>> client = ownBodies(clientWorld, clientIds);
    const auto records = recordsById(serverIds);
    std::string named;
    std::size_t count = 0;
    for (std::size_t i = 0; i < server.size() && i < client.size(); ++i) {
        // The count goes up for differing bodies alone, since the second half isn't evaluated when
        // the bodies are equal. With seven that differ, the first five are described, the last two
        // are skipped, and the message ends with "and 2 more".
        if (server[i] == client[i] || ++count > kNamed) {
            continue;
        }
        std::size_t at = 0;
        // Finds the first differing byte. If one body is the beginning of the other, this is the
        // length of the shorter one, and the bytes listed for that side below are none.
        while (at < server[i].size() && at < client[i].size() && server[i][at] == client[i][at]) {
            ++at;
        }
        std::ostringstream entry;
        entry << (named.empty() ? "" : ", ");
        if (i == 0) {
            entry << "the world";
        } else {
            const Database::Data& record = *records[i - 1].second;
            // Shifted by one because the world's body stands in front of the records' bodies. The
            // type's name is the compiler's own spelling.
            entry << '#' << records[i - 1].first << " (" << typeid(record).name() << ')';
        }
        // The position and size are printed in decimal before the stream switches to hexadecimal
        // for the bytes; the switch back comes after the client's bytes.
        entry << " at byte " << at << " of " << server[i].size() << " (server" << std::hex;
        for (std::size_t k = at; k < at + 8 && k < server[i].size(); ++k) {
            // The cast makes the stream print a number; an 8-bit value would come out as a
            // character.
            entry << ' ' << static_cast<unsigned>(server[i][k]);
        }
        entry << ", client";
        for (std::size_t k = at; k < at + 8 && k < client[i].size(); ++k) {
            entry << ' ' << static_cast<unsigned>(client[i][k]);
        }
        entry << std::dec << ')';
        named += entry.str();
    }
    if (count > kNamed) {
        named += " and " + std::to_string(count - kNamed) + " more";
    }
    // The save forms can differ although each body taken by itself is equal, for example in the
    // order in which the full form meets the records. The message then says so instead of ending
    // in nothing.
    return named.empty() ? "none alone" : named;
}

} // namespace

// The thread starts inside the initializer list and uses the other members at once, so m_thread
// must be declared after those serve() touches. The rules are captured by reference and have to
// outlive the harness; the maps structure is copied.
ServerThreadHarness::ServerThreadHarness(const Shared::DataMgr& rules, std::uint32_t stepsPerPass, HarnessMaps maps)
    : m_stepsPerPass(stepsPerPass), m_thread("server", [this, &rules, maps] { serve(rules, maps); })
{
    // The first job, waited for: when the constructor returns, the server is initialised at tick
    // 0, the value from which pass() counts on.
    onServer([](Server::ServerData& server) { server.initialize(frameAt(0)); });
}

// Sets the flag under the lock, so the thread can't miss it between checking its condition and
// going to sleep. The lock is released before the join, since serve() needs it to wake up. Jobs
// still waiting are run before the thread ends.
ServerThreadHarness::~ServerThreadHarness()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Runs the job on the server's thread and returns when it is done, so the job may refer to the
// caller's local variables. It must not be called from inside a job: the server's thread would
// then wait for itself.
void ServerThreadHarness::onServer(std::function<void(Server::ServerData&)> job)
{
    runJob([job = std::move(job)](ServerThreadHarness& harness) { job(*harness.m_server); });
}

// Queues the stream and returns at once; the server reads it at the start of the next pass. The
// absent GUID is what marks it as the host's own.
void ServerThreadHarness::sendFromHost(Bytes stream)
{
    post({kHostSlot, std::nullopt, std::move(stream)});
}

// As for the host, but with the sender's GUID, by which the server finds the client. If the server
// refuses the stream, the GUID appears in droppedPeers() after the pass.
void ServerThreadHarness::sendFromPeer(std::uint64_t guid, Bytes stream)
{
    post({0, guid, std::move(stream)});
}

// Each pass is a job of its own and is waited for, so after the call the streams and replies of
// these passes can be fetched. A count of 0 or less runs none.
void ServerThreadHarness::runPasses(int count)
{
    for (int i = 0; i < count; ++i) {
        runJob([](ServerThreadHarness& harness) { harness.pass(); });
    }
}

namespace {

// At the end of the pass it runs in, right before the server synchronises its clients: every
// record the server maps goes into the sync set, and the world parts, records the pass created
// among them.
class SyncEverything final : public Shared::RtEvent<Server::ServerData> {
public:
    float run(Server::ServerData& server, float) override
    {
        // Without a set there is nowhere to put the records: the test is marked as failed, and the
        // event ends without a change.
        Server::SyncSet* set = server.clients().syncSet();
        EXPECT_NE(set, nullptr);
        if (set == nullptr) {
            return 0.0f;
        }
        std::vector<std::pair<std::uint32_t, Database::Data*>> records;
        server.translation().forEachRecord([&](std::uint32_t id, Database::Data& record) {
            records.emplace_back(id, &record);
        });
        // Gives the records to the set in id order, so the outcome doesn't depend on how the
        // translation stores them.
        std::sort(records.begin(), records.end());
        for (const auto& entry : records) {
            Database::Data* record = entry.second;
            // The body is instantiated once for each kind of section. Sections that don't keep a
            // list of records are sorted out at compile time, and a record whose class matches no
            // listed section isn't added.
            Shared::forEachSyncSection([&]<class Section, std::size_t>() {
                if constexpr (Section::kListed) {
                    // A market is not also a cargo: each record goes by its own class.
                    if (typeid(*record) == typeid(typename Section::Record)) {
                        set->add(static_cast<typename Section::Record*>(record));
                    }
                }
            });
        }
        // These parts belong to the world itself and go by bits instead of records. A server
        // without a world has nothing to send for them.
        if (server.simulation().world() != nullptr) {
            set->addBits(Shared::SyncBit::kWorldSites | Shared::SyncBit::kWorldResearch);
        }
        return 0.0f;
    }
};

} // namespace

// Just places the event and doesn't synchronise anything yet: the effect comes with the next pass,
// so a test calls runPasses() after it and before it compares.
void ServerThreadHarness::forceSyncAll()
{
    onServer([](Server::ServerData& server) {
        const auto event = Core::makeRef<SyncEverything>();
        server.realtimeEvents().insert(Core::RefPtr<Shared::RtEvent<Server::ServerData>>(event.get()));
    });
}

::testing::AssertionResult ServerThreadHarness::compareWorlds()
{
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // Jobs run between passes may have queued actions that no pass has sent yet. They are flushed
    // to the client first, since otherwise the client would lag behind the server. This stream
    // isn't added to those streams() returns. The result can be written through the reference
    // because onServer() waits for the job.
    onServer([&](Server::ServerData& server) {
        Bytes stream;
        server.sendQueue().flush(stream);
        if (!stream.empty()) {
            m_client->read(stream);
        }
        result = compareWith(server, *m_client);
    });
    return result;
}

// Returns a copy taken under the lock and leaves the collected streams in place, so a later call
// gives the same ones again and any newer.
std::vector<ServerThreadHarness::Bytes> ServerThreadHarness::streams() const
{
    std::lock_guard lock(m_mutex);
    return m_streams;
}

// Hands the streams over and leaves an empty list, so the next call gives what came after this
// one. Use it in long runs to keep the streams from piling up.
std::vector<ServerThreadHarness::Bytes> ServerThreadHarness::takeStreams()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_streams, {});
}

// Done as a job because the client belongs to the server's thread, which fills the log. The flag
// goes off before the log is emptied, and the passes that follow add nothing to it; the client
// still reads and executes as before.
void ServerThreadHarness::forgetClientActions()
{
    runJob([](ServerThreadHarness& harness) {
        harness.m_client->m_keepRead = false;
        harness.m_client->m_read.clear();
    });
}

// The answers to single clients, by their slot and in the order of the passes, each as a stream of
// its own. They aren't part of streams() and the client double doesn't read them.
std::map<std::uint8_t, std::vector<ServerThreadHarness::Bytes>> ServerThreadHarness::replies() const
{
    std::lock_guard lock(m_mutex);
    return m_replies;
}

// The GUIDs in the order of refusal. A peer is noted once for each refused stream and can thus
// appear several times.
std::vector<std::uint64_t> ServerThreadHarness::droppedPeers() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

Shared::TimeInfo ServerThreadHarness::frameAt(std::uint64_t ticks)
{
    return {static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond), ticks, kTicksPerSecond};
}

::testing::AssertionResult ServerThreadHarness::compareWith(Server::ServerData& server, ClientDouble& client)
{
    return compareWorldWith(server, client.m_world.get(), client.m_translation);
}

::testing::AssertionResult ServerThreadHarness::compareWorldWith(Server::ServerData& server,
                                                                Database::World* clientWorld,
                                                                Shared::Translation& clientIds)
{
    // Brings the checks in an order in which each relies on the one before: both sides have a
    // world, the ids agree in number, the records agree in kind, and then the save forms agree.
    // The client is changed on the way, as it keeps the server-only values it is given here.
    Database::World* serverWorld = server.simulation().world();
    if ((serverWorld == nullptr) != (clientWorld == nullptr)) {
        return ::testing::AssertionFailure() << "only one side has a world";
    }
    // The next free id is compared too. If one side had created and dropped a record the other
    // never made, the sizes could agree while the next record would get different ids on the two
    // sides.
    if (server.translation().size() != clientIds.size() ||
        server.translation().nextId() != clientIds.nextId()) {
        return ::testing::AssertionFailure()
               << "server maps " << server.translation().size() << " (next " << server.translation().nextId()
               << "), client " << clientIds.size() << " (next " << clientIds.nextId() << ")";
    }
    bool sameKinds = true;
    server.translation().forEachRecord([&](std::uint32_t id, Database::Data& record) {
        Database::Data* other = clientIds.find(id);
        // The exact class is compared, not a common base: the copy functions called below cast the
        // client's record without a check. A record missing on the client counts as a different
        // kind as well.
        if (other == nullptr || typeid(*other) != typeid(record)) {
            sameKinds = false;
            return;
        }
        for (const ServerOnlyField& field : serverOnlyFields()) {
            field.copy(record, *other, clientIds);
        }
    });
    if (!sameKinds) {
        return ::testing::AssertionFailure() << "an id maps records of different kinds";
    }
    // Both sides are without a world, since a single missing one was reported above. There is
    // nothing to save, so they count as equal.
    if (serverWorld == nullptr) {
        return ::testing::AssertionSuccess();
    }
    Bytes serverBytes;
    Bytes clientBytes;
    {
        // The events are back in the server's lists when this block ends, before the client's side
        // is saved.
        const ServerOnlyEventsAside aside(*serverWorld);
        Serialization::saveObjectToBytes(serverBytes, serverWorld);
    }
    {
        // The client's own counters of the local player's convoys in port are its alone: the
        // client's towns show the server's while they are written.
        std::vector<std::pair<Database::Town*, std::uint16_t>> counters;
        for (const auto& town : serverWorld->towns()) {
            // Goes from the server's town over its id to the client's town. A town that isn't
            // found is left out here, and its counter is compared as it is.
            auto* mine = town ? dynamic_cast<Database::Town*>(clientIds.find(server.translation().idOf(*town))) : nullptr;
            if (mine != nullptr) {
                // The client's own number is noted before it is overwritten, so that the loop
                // after the saving can restore it. The comparison must not change a counter the
                // client goes on working with.
                counters.emplace_back(mine, mine->playerConvoys);
                mine->playerConvoys = town->playerConvoys;
            }
        }
        Serialization::saveObjectToBytes(clientBytes, clientWorld);
        for (const auto& [town, counter] : counters) {
            town->playerConvoys = counter;
        }
    }
    if (serverBytes == clientBytes) {
        return ::testing::AssertionSuccess();
    }
    // The first differing byte, or the length of the shorter form when one is the beginning of the
    // other. It helps little by itself in a large world, so the message also names the records
    // whose own bodies differ.
    std::size_t at = 0;
    while (at < serverBytes.size() && at < clientBytes.size() && serverBytes[at] == clientBytes[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << "save forms differ at byte " << at << " (server "
                                         << serverBytes.size() << " bytes, client " << clientBytes.size()
                                         << "); records that differ: "
                                         << differingRecords(*serverWorld, server.translation(), *clientWorld, clientIds);
}

void ServerThreadHarness::post(Incoming incoming)
{
    // Doesn't wake the server's thread: a request isn't a job, and pass() collects it when the
    // test runs the next one.
    std::lock_guard lock(m_mutex);
    m_incoming.push_back(std::move(incoming));
}

void ServerThreadHarness::runJob(Job job)
{
    // The ticket is the number of jobs posted so far, this one included. Jobs run in the order
    // they were posted, so once m_finished has reached the ticket this job is done. After two
    // finished jobs the next gets ticket 3 and is waited for until m_finished is 3.
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ticket = ++m_posted;
    }
    m_wake.notify_all();
    // The condition is checked under the lock before waiting, so a job that finished between the
    // notification and this line isn't missed.
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_finished >= ticket; });
}

// The body of the server's thread. Server and client are local to it, so both are built, used and
// destroyed on this thread, and m_server and m_client are valid for the jobs run in the loop.
// Other threads reach them through runJob().
void ServerThreadHarness::serve(const Shared::DataMgr& rules, HarnessMaps maps)
{
    // Missing maps are filled in before either side is made, so the server and the client get the
    // same navigation map and names, and the client doesn't fall back on blanks of its own.
    maps.navMap = maps.navMap != nullptr ? maps.navMap : m_blank.navMap.get();
    maps.names = maps.names != nullptr ? maps.names : m_blank.names.get();
    Server::ServerData server(rules);
    server.setNavMap(maps.navMap);
    server.setNames(maps.names);
    // Made after the server and therefore destroyed before it.
    ClientDouble client(&rules, maps);
    m_server = &server;
    m_client = &client;
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // Waking up with no job means that the harness is stopping. As the jobs are looked at
            // first, those posted before the stop are still run.
            if (m_jobs.empty()) {
                break;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock held. The test thread can post requests meanwhile, and pass() can
        // take the lock itself, which would block for good if it were held here.
        job(*this);
        {
            std::lock_guard lock(m_mutex);
            ++m_finished;
        }
        // Wakes all waiting threads, because each waits for a ticket of its own; those whose job
        // isn't done yet go back to waiting.
        m_done.notify_all();
    }
    // The server is shut down while the client still exists. The pointers are cleared before the
    // two objects go out of scope.
    server.shutdown();
    m_server = nullptr;
    m_client = nullptr;
}

void ServerThreadHarness::pass()
{
    Server::ServerData& server = *m_server;
    std::deque<Incoming> incoming;
    {
        std::lock_guard lock(m_mutex);
        // Takes the requests out in one go and frees the lock. What is posted while this pass runs
        // waits for the next one.
        incoming.swap(m_incoming);
    }
    for (const Incoming& request : incoming) {
        // No GUID means the host's own stream. The others go in under the sender's GUID, and the
        // result tells whether the server accepted them.
        if (!request.peer) {
            server.receiveQueue().receiveFromHost(request.stream, server.translation());
        } else if (!server.receiveQueue().receiveFromPeer(request.stream, server.translation(), *request.peer).ok()) {
            std::lock_guard lock(m_mutex);
            m_dropped.push_back(*request.peer);
        }
    }
    // Moves the clock on by the steps of one pass: with 4 steps of 50 ticks it goes from 0 to 200,
    // then to 400. A step length of 0 is taken as 1, so the clock still goes forward, by 4 ticks
    // in this example. The maximum is a 64-bit value, so the product is too.
    m_ticks += m_stepsPerPass * std::max<std::uint64_t>(server.simulation().timer().stepLength(), 1);
    Bytes stream;
    // The server works up to the new time and writes what is meant for its clients into the
    // stream, which stays empty when there is nothing to send.
    server.update(frameAt(m_ticks), stream);
    std::map<std::uint8_t, std::vector<Bytes>> replies;
    for (const Server::ServerData::Reply& reply : server.replies()) {
        Shared::Sv2ClActionQueue one;
        // The queue below is temporary and holds a reference of its own, so the reply's action
        // isn't destroyed with the queue while the server's list still refers to it.
        reply.action->addReference();
        one.append(reply.action.get());
        Bytes bytes;
        // Each reply is written through a queue of its own, so a test gets one complete stream for
        // each. The writing uses the server's ids and has to happen here on its thread.
        one.serialize(server.translation(), bytes);
        replies[reply.slot].push_back(std::move(bytes));
    }
    // The replies are collected now; left in place they would be taken again in the next pass.
    server.replies().clear();
    if (!stream.empty()) {
        // The client reads before the results are published, so a test that sees a stream in
        // streams() knows the client has it too.
        m_client->read(stream);
    }
    std::lock_guard lock(m_mutex);
    // Passes without output leave no entry, so the number of streams can be smaller than the
    // number of passes. The stream is moved away here, after its last use.
    if (!stream.empty()) {
        m_streams.push_back(std::move(stream));
    }
    // Appended to what earlier passes left for the slot, so a client's replies stay in the order
    // they were made.
    for (auto& [slot, list] : replies) {
        for (Bytes& bytes : list) {
            m_replies[slot].push_back(std::move(bytes));
        }
    }
}

} // namespace TestSupport
