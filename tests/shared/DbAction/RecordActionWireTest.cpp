// The event, hideout, pirate and mission actions as the server writes them, byte for byte: their
// fields in order and width, a record the action creates by the id it is entered under. Each
// stream is then read and applied by the client like any other.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "support/Bytes.h"

#include <string>

namespace {

using namespace Shared;
using TestSupport::Bytes;
using TestSupport::ServerDbUpdate;

// Compares the server's stream with bytes put together by hand. SetUp starts the loopback at once,
// so the events, hideouts, pirates and missions used later are made by create actions within the
// tests. Ids are read from the records and not written as numbers, which keeps the expected bytes
// independent of how many records exist.
class RecordActionWireTest : public SharedTest::ActionWorldFixture {
protected:
    void SetUp() override
    {
        ActionWorldFixture::SetUp();
        town = addTown(2, 1);
        trader = addTrader(town, Database::Trader::kComputerMerchant);
        world().traders().push_back(trader);
        convoy = Core::makeRef<Database::Convoy>();
        convoy->initialize(trader, nullptr, 0);
        trader->convoys.push_back(convoy);
        port = Core::makeRef<Database::Port>();
        // The port hangs on the root itself, whose field list includes the ports, so the client's
        // copy has a counterpart for the port id in the streams.
        root->ports.push_back(port);
        trek = Core::makeRef<Database::Trek>();
        trek->initialize(trader, 1, town, nullptr, 0);
        m_rules = Core::makeRef<DataMgr>();
        auto& l = start();
        // start() has just set the fixture's shared tables on both contexts; these two calls
        // replace them, so they must come after it. The contexts are given plain pointers, and
        // m_rules keeps the tables alive for the whole test.
        l.serverContext().setRules(m_rules.get());
        l.clientContext().setRules(m_rules.get());
    }

    // The bytes the server writes for the action alone; the client has read and applied them.
    std::string sent(Sv2ClAction* action)
    {
        // The loopback takes the action over here. Tests therefore fetch the record a create
        // action has made, by calls such as expedition() or event(), before they hand the action
        // to sent().
        loop->push(action);
        const std::vector<std::uint8_t> stream = loop->run();
        EXPECT_TRUE(loop->sameSaveForms());
        return TestSupport::hex(stream);
    }

    // The type byte and then what the test appends.
    template <class A>
    static Bytes head()
    {
        Bytes bytes;
        bytes.u8(static_cast<std::uint8_t>(A::kType));
        return bytes;
    }
    static std::string hex(const Bytes& bytes) { return TestSupport::hex(bytes.get()); }

    Database::Town* town = nullptr;
    Database::Trader* trader = nullptr;
    Core::RefPtr<Database::Convoy> convoy;
    Core::RefPtr<Database::Port> port;
    Core::RefPtr<Database::Trek> trek;

private:
    Core::RefPtr<DataMgr> m_rules;
};

// The order of the steps is fixed: the create makes the expedition that trade, return and info
// name, and the destroy comes last because it ends that record.
TEST_F(RecordActionWireTest, ExpeditionActions)
{
    Database::World* w = root->world.get();
    auto* create = new ServerDbUpdate<DbActionEventExpeditionCreate>(convoy.get(), w);
    // Uses values whose bytes differ, such as 0x0102 and 0x0304, so that swapped fields or a
    // swapped byte order change the stream.
    create->setStart({0x0102, 0x0304}, {5, 6, 7}, 9000, 0x0A0B, 1, 2);
    Database::EventWorldExpedition* expedition = create->expedition();
    // Sent in a statement of its own, so that the ids in the expected bytes are read after the
    // push. Inside one expression the compiler could read them first.
    const std::string created = sent(create);
    EXPECT_EQ(created, hex(head<DbActionEventExpeditionCreate>()
                               .u32(expedition->id())
                               .u32(w->id())
                               .u32(convoy->id())
                               .u16(0x0102)
                               .u16(0x0304)
                               .u32(5)
                               .u32(6)
                               .u32(7)
                               .u32(9000)
                               .u16(0x0A0B)
                               .u8(1)
                               .u8(2)));

    // Amount and value alternate per entry; the last three entries also count into the cargo.
    auto* trade = new ServerDbUpdate<DbActionEventExpeditionTrade>(expedition, port.get(), 3000, 1.5f, 4, 1234);
    // The arguments are amount, good and value. Good 15 lands in entry 1 of six and good 18 in
    // entry 4, so the entry is the good less 14.
    trade->addGood(10, 15, 95);
    trade->addGood(3, 18, 30);
    Bytes tradeBytes = head<DbActionEventExpeditionTrade>().u32(expedition->id()).u32(port->id());
    // The cargo comes first and repeats the amounts of entries 3, 4 and 5. Only good 18, in entry
    // 4 with amount 3, falls in that range, which gives 0, 3, 0; the 10 of good 15 is left out.
    tradeBytes.u32(0).u32(3).u32(0);
    tradeBytes.u32(0).u32(0).u32(10).u32(95).u32(0).u32(0).u32(0).u32(0).u32(3).u32(30).u32(0).u32(0);
    // The price factor travels as the raw bits of a 32-bit float: 1.5 is 0x3FC00000.
    tradeBytes.u32(3000).u32(0x3FC00000).u8(4).u32(1234);
    EXPECT_EQ(sent(trade), hex(tradeBytes));

    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventExpeditionReturn>(expedition, Database::SeaMapCell{60, 70}, 5000)),
              hex(head<DbActionEventExpeditionReturn>().u32(expedition->id()).u16(60).u16(70).u32(5000)));
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventExpeditionInfo>(expedition)),
              hex(head<DbActionEventExpeditionInfo>().u32(expedition->id())));
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventExpeditionDiscover>(trader, port.get())),
              hex(head<DbActionEventExpeditionDiscover>().u32(trader->id()).u32(port->id())));
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventExpeditionPosition>(w, Database::SeaMapCell{1, 2}, 255)),
              hex(head<DbActionEventExpeditionPosition>().u32(w->id()).u16(1).u16(2).u8(255)));
    // Read before the destroy is sent, because the record may not be touched afterwards.
    const std::uint32_t expeditionId = expedition->id();
    // A null first argument is written as id 0.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventExpeditionDestroy>(nullptr, expedition)),
              hex(head<DbActionEventExpeditionDestroy>().u32(0).u32(expeditionId)));
}

// Follows each kind of event from create to destroy. A create writes the kind, the new event's id,
// its world or town and the value, whereas a destroy writes the event's id ahead of its owner's.
TEST_F(RecordActionWireTest, WorldAndTownEventActions)
{
    Database::World* w = root->world.get();
    auto* research = new ServerDbUpdate<DbActionEventWorldCreate>(w, 16, 116);
    Database::Event* event = research->event();
    const std::string researchBytes = sent(research);
    EXPECT_EQ(researchBytes, hex(head<DbActionEventWorldCreate>().u8(16).u32(event->id()).u32(w->id()).u32(116)));
    // A kind without a record class travels as kind 0 and no record.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventWorldCreate>(w, 9, 5)),
              hex(head<DbActionEventWorldCreate>().u8(0).u32(0).u32(w->id()).u32(5)));
    const std::uint32_t eventId = event->id();
    // The constructor takes the world first, but the stream carries the event first; the expected
    // bytes follow the stream.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventWorldDestroy>(w, event)),
              hex(head<DbActionEventWorldDestroy>().u32(eventId).u32(w->id())));

    auto* upgrade = new ServerDbUpdate<DbActionEventTownCreate>(town, 3, 100);
    Database::Event* townEvent = upgrade->event();
    const std::string upgradeBytes = sent(upgrade);
    EXPECT_EQ(upgradeBytes, hex(head<DbActionEventTownCreate>().u8(3).u32(townEvent->id()).u32(town->id()).u32(100)));
    // Kind 4 has no record class for towns, so kind and id are both written as 0, while the town
    // and the value 7 are still sent.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventTownCreate>(town, 4, 7)),
              hex(head<DbActionEventTownCreate>().u8(0).u32(0).u32(town->id()).u32(7)));
    const std::uint32_t townEventId = townEvent->id();
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionEventTownDestroy>(town, townEvent)),
              hex(head<DbActionEventTownDestroy>().u32(townEventId).u32(town->id())));

    auto* attack = new ServerDbUpdate<DbActionEventWorldTrekAttackCreate>(w, trek.get(), 333, 4);
    Database::EventWorldTrekAttack* record = attack->attack();
    const std::string attackBytes = sent(attack);
    EXPECT_EQ(attackBytes, hex(head<DbActionEventWorldTrekAttackCreate>()
                                    .u32(record->id())
                                    .u32(w->id())
                                    .u32(trek->id())
                                    .u32(333)
                                    .u8(4)));
}

// The create writes its arguments in another order than it takes them: 3 and the due time 5000 go
// ahead of the kind 12, which is a single byte, and 9 and 7 follow.
TEST_F(RecordActionWireTest, ElderEventActionsCarryTheEventsValuesAtWriting)
{
    Database::World* w = root->world.get();
    auto* create = new ServerDbUpdate<DbActionEventEldermanEventCreate>(w, 12, 3, 9, 7, 5000);
    Database::EventWorldEldermanEvent* elder = create->event();
    const std::string createBytes = sent(create);
    EXPECT_EQ(createBytes, hex(head<DbActionEventEldermanEventCreate>()
                                    .u32(elder->id())
                                    .u32(w->id())
                                    .u32(3)
                                    .u32(5000)
                                    .u8(12)
                                    .u32(9)
                                    .u32(7)));

    // Pushed directly and not through sent(), which would run the loopback at once and leave no
    // room to change the event between push and writing.
    loop->push(new ServerDbUpdate<DbActionEventEldermanEventUpdate>(elder));
    elder->setDueTime(6000);
    elder->valueA = 0x11;
    elder->valueB = 0x22;
    // Too large for its one-byte field on purpose: of 0x133 only 0x33 is sent, and of the stage
    // 0x244 only 0x44.
    elder->taskKind = 0x133;
    elder->stage = 0x244;
    const std::vector<std::uint8_t> stream = loop->run();
    // The new due time 6000 shows that the fields are read when the stream is written, not when
    // the action is built. valueB goes out before valueA.
    EXPECT_EQ(TestSupport::hex(stream), hex(head<DbActionEventEldermanEventUpdate>()
                                                .u32(elder->id())
                                                .u32(6000)
                                                .u32(0x22)
                                                .u32(0x11)
                                                .u8(0x33)
                                                .u8(0x44)));
}

// The hideout has to exist on both sides before the pirate actions can name it, and the pirate
// before it is moved, respawned or destroyed.
TEST_F(RecordActionWireTest, HideoutAndPirateActions)
{
    Database::World* w = root->world.get();
    auto* create = new ServerDbUpdate<DbActionHideoutCreate>();
    create->set(w, 3, {20, 30});
    Database::Hideout* hideout = create->hideout();
    const std::string created = sent(create);
    // Two records are entered by this one action, the hideout and its data part, and the stream
    // carries an id for each.
    EXPECT_EQ(created, hex(head<DbActionHideoutCreate>()
                               .u32(w->id())
                               .u32(hideout->id())
                               .u32(hideout->dataPart->id())
                               .u8(3)
                               .u16(20)
                               .u16(30)));

    auto* pirateCreate =
        new ServerDbUpdate<DbActionPirateCreate>(2, 0x0258, hideout, Database::NameBytes{1, 2, 3}, true);
    Database::Trader* pirate = pirateCreate->trader();
    const std::string pirateBytes = sent(pirateCreate);
    // The 16-bit 0x0258 goes ahead of the single bytes: first the 2 from the first argument, then
    // the three name bytes 1, 2, 3, then the flag as 1.
    EXPECT_EQ(pirateBytes, hex(head<DbActionPirateCreate>()
                                          .u32(hideout->id())
                                          .u32(pirate->id())
                                          .u16(0x0258)
                                          .u8(2)
                                          .u8(1)
                                          .u8(2)
                                          .u8(3)
                                          .u8(1)));
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionHideoutBlockade>(hideout, convoy.get())),
              hex(head<DbActionHideoutBlockade>().u32(hideout->id()).u32(convoy->id())));
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionHideoutTransfer>(pirate, hideout, Database::NameBytes{2, 7, 9}, 1)),
              hex(head<DbActionHideoutTransfer>().u32(pirate->id()).u32(hideout->id()).u8(2).u8(7).u8(9).u8(1)));
    // The 700 is the last argument but is written as 16 bits ahead of the three name bytes.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionPirateClanRespawn>(pirate, hideout, Database::NameBytes{1, 4, 5}, 700)),
              hex(head<DbActionPirateClanRespawn>().u32(pirate->id()).u32(hideout->id()).u16(700).u8(1).u8(4).u8(5)));
    // A negative amount is sent as its 32-bit two's complement: -5 becomes 0xFFFFFFFB.
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionClanToHistory>(pirate, hideout, -5)),
              hex(head<DbActionClanToHistory>().u32(pirate->id()).u32(hideout->id()).u32(0xFFFFFFFB)));
    // Saved first, since the pirate's record must not be read once the destroy has run.
    const std::uint32_t pirateId = pirate->id();
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionPirateDestroy>(pirate)),
              hex(head<DbActionPirateDestroy>().u32(pirateId)));
}

TEST_F(RecordActionWireTest, MissionDoneAndDestroy)
{
    auto* create = new ServerDbUpdate<DbActionMissionCreate>();
    create->set(4, trader, nullptr, 1, {});
    Database::Mission* mission = create->mission();
    // Sent for its effect, so that both sides have the mission; its bytes are not compared here,
    // though sent() still checks that the two sides agree.
    sent(create);
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionMissionDone>(mission, true)),
              hex(head<DbActionMissionDone>().u32(mission->id()).u8(1)));
    const std::uint32_t missionId = mission->id();
    EXPECT_EQ(sent(new ServerDbUpdate<DbActionMissionDestroy>(mission)),
              hex(head<DbActionMissionDestroy>().u32(missionId)));
}

} // namespace
