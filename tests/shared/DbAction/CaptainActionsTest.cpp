// Convoy creation and captain actions through the sea-map loopback: states by kind and place,
// captains leaving their town's list, skills that only rise, and ids free again after deletion.
#include "SeaMapActionFixture.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"
#include "shared/DbAction/Captain/DbActionTransferCaptain.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"

#include <gtest/gtest.h>

namespace {

using Database::Captain;
using Database::Convoy;
using Shared::DbActionCreateConvoy;
using TestSupport::ServerDbUpdate;

// Adds one helper to the sea-map fixture. It builds a creation action without queuing it, so a
// test can take the new convoy from the action first and then push it.
class CaptainActionsTest : public SharedTest::SeaMapActionFixture {
protected:
    // A created convoy of the kind in the location, or at sea at the cell.
    DbActionCreateConvoy* create(std::uint8_t kind, Database::Hideout* location, Captain* captain = nullptr,
                                 Database::Ship* ship = nullptr)
    {
        auto* action = new ServerDbUpdate<DbActionCreateConvoy>();
        // The cell is passed even with a location, but counts only when the location is null. The
        // 12 comes back as the convoy's nameValue().
        action->set(captain, player, location, {44, 33}, kind, 1, 12, ship);
        return action;
    }
};

TEST_F(CaptainActionsTest, ACreatedConvoysStateFollowsItsKindAndPlace)
{
    auto waiting = Core::makeRef<Captain>();
    // Captain and town must name each other, as must ship and lay-up town below. Both pairs are
    // set up before start(), so the client has its own counterparts for onClient() to find.
    waiting->setTown(a);
    a->dataPart->captains.push_back(waiting);
    auto ship = Core::makeRef<Database::Ship>();
    ship->setLayUpLocation(a);
    a->dataPart->laidUpShips.push_back(ship);
    auto& l = start();

    struct Case {
        std::uint8_t kind;
        bool inTown;
        std::uint32_t state;
    };
    // Three convoys start in the town and one at sea. Kind 4 with a ship begins in 3, the other
    // two in town in 0, and kind 1 without a location in 7, so the same kind gives 0 or 7 by its
    // place.
    const Case cases[] = {{1, true, 0}, {2, true, 0}, {4, true, 3}, {1, false, 7}};
    std::vector<Convoy*> made;
    for (const Case& c : cases) {
        DbActionCreateConvoy* action = create(c.kind, c.inTown ? a : nullptr, c.kind == 2 ? waiting.get() : nullptr,
                                              c.kind == 4 ? ship.get() : nullptr);
        // The convoy exists as soon as the action is set, so its address can be noted, and used by
        // the next action, before anything has run.
        made.push_back(action->convoy());
        l.push(action);
        // Queued after it, an action finds the new convoy on both sides.
        l.push(new ServerDbUpdate<Shared::DbActionConvoyTargetPos>(action->convoy(), Database::SeaMapCell{1, c.kind}));
    }
    l.run();
    EXPECT_TRUE(bothAlike());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        Convoy& convoy = onClient(*made[i]);
        // The names cross here: the case's state is compared with mode(), while state() returns
        // the kind.
        EXPECT_EQ(convoy.mode(), cases[i].state);
        EXPECT_EQ(convoy.state(), cases[i].kind) << "the kind";
        EXPECT_EQ(convoy.nameValue(), 12);
        EXPECT_EQ(convoy.targetCell(), (Database::SeaMapCell{1, cases[i].kind}));
        EXPECT_EQ(convoy.owner(), &onClient(*player));
        EXPECT_EQ(convoy.location() != nullptr, cases[i].inTown);
        // A convoy is either in a location or linked into the sea map, not both.
        EXPECT_EQ(convoy.mover().isLinked(), !cases[i].inTown);
    }
    EXPECT_EQ(onClient(*made[3]).mover().cell(), (Database::SeaMapCell{44, 33}));
    EXPECT_EQ(onClient(*made[1]).captain(), &onClient(*waiting));
    EXPECT_TRUE(a->dataPart->captains.empty()) << "the captain left the town's list";
    EXPECT_TRUE(onClient(*a).dataPart->captains.empty());
    ASSERT_EQ(onClient(*made[2]).ships().size(), 1u);
    EXPECT_EQ(onClient(*made[2]).ships()[0]->convoy(), &onClient(*made[2]));
    // Three of the four convoys were created in the town; the one at sea must not appear in its
    // list.
    EXPECT_EQ(a->dataPart->convoys.size(), 3u);
    EXPECT_TRUE(onClient(*a).dataPart->laidUpShips.empty()) << "the ship left its lay-up";
}

TEST_F(CaptainActionsTest, CaptainsAreCreatedMovedTrainedAndDeletedAlike)
{
    Convoy& ship = convoy(*player, nullptr, {20, 20});
    auto& l = start();

    // The fourth skill byte is 9 on purpose, to show that a byte above the limit is cut to
    // kMaxSkill rather than refused.
    auto* inTown = new ServerDbUpdate<Shared::DbActionCreateCaptain>(a, Database::ByteTriple{{1, 2, 3}},
                                                                     Shared::DbActionCreateCaptain::Skills{1, 2, 3, 9});
    // Without a town but with a convoy, the new captain takes command at once and joins no town's
    // list.
    auto* aboard = new ServerDbUpdate<Shared::DbActionCreateCaptain>(nullptr, Database::ByteTriple{{4, 5, 6}},
                                                                     Shared::DbActionCreateCaptain::Skills{0, 1, 0, 0},
                                                                     &ship);
    // These references keep the captains readable after their actions are done, and the commanding
    // one even after its deletion.
    const Core::RefPtr<Captain> waiting(inTown->captain());
    const Core::RefPtr<Captain> commanding(aboard->captain());
    l.push(inTown);
    l.push(aboard);
    // Lower levels and skill numbers of 4 or more change nothing.
    l.push(new ServerDbUpdate<Shared::DbActionCaptainUpdateSkill>(commanding.get(), 1, 3));
    l.push(new ServerDbUpdate<Shared::DbActionCaptainUpdateSkill>(waiting.get(), 2, 1));
    l.push(new ServerDbUpdate<Shared::DbActionCaptainUpdateSkill>(waiting.get(), 4, 5));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(onClient(*waiting).town(), &onClient(*a));
    EXPECT_EQ(onClient(*a).dataPart->captains.size(), 1u);
    EXPECT_EQ(onClient(*waiting).getSkill(3), Captain::kMaxSkill) << "skill bytes above 4";
    // Created with 3, and the update to level 1 is lower, so it stays 3.0. The commanding
    // captain's skill 1 goes from 1 to 3.
    EXPECT_EQ(onClient(*waiting).getSkill(2), 3.0f);
    EXPECT_EQ(onClient(ship).captain(), &onClient(*commanding));
    EXPECT_EQ(onClient(*commanding).getSkill(1), 3.0f);

    // Into the town from the convoy, then deleted; the id is free again on both sides.
    l.push(new ServerDbUpdate<Shared::DbActionTransferCaptain>(commanding.get(), b, nullptr));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_EQ(onClient(ship).captain(), nullptr);
    EXPECT_EQ(onClient(*b).dataPart->captains.size(), 1u);
    // Read before the deletion, since the lookups below need the number the captain had while it
    // was still registered.
    const std::uint32_t id = commanding->id();
    l.push(new ServerDbUpdate<Shared::DbActionDeleteCaptain>(commanding.get()));
    l.run();
    EXPECT_TRUE(bothAlike());
    EXPECT_TRUE(b->dataPart->captains.empty());
    EXPECT_EQ(commanding->town(), nullptr);
    EXPECT_EQ(l.loop().serverTranslation().find(id), nullptr);
    EXPECT_EQ(l.loop().clientTranslation().find(id), nullptr);
    auto again = Core::makeRef<Captain>();
    // An empty lookup alone would not prove the id reusable, so another captain is registered
    // under it. He leaves the client's table before entering the server's, and that one too at the
    // end, so neither names him once the test's reference is gone.
    EXPECT_EQ(l.loop().clientTranslation().tryAdd(id, *again), Shared::Translation::AddResult::Ok);
    l.loop().clientTranslation().remove(*again);
    EXPECT_EQ(l.loop().serverTranslation().tryAdd(id, *again), Shared::Translation::AddResult::Ok);
    l.loop().serverTranslation().remove(*again);
}

} // namespace
