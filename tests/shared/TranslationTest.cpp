/*
 * Checks the two-way table between network ids and records. getId hands out the next number, add
 * and tryAdd enter a given one, and find and idOf read the pairs back. The tests watch three
 * things side by side: the table, the id field in the record and the record's reference count,
 * since a mapping holds a reference and sets the field. A Tentative puts back what changed in its
 * scope unless keep() is called. A second fixture runs registerWorld over a world with two towns.
 */
#include "shared/Sync/Translation.h"

#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "platform/os/Fatal.h"
#include "support/SampleRecords.h"

#include "SampleFixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

using Samples::Town;
using Shared::Translation;

class TranslationTest : public SharedTest::SampleFixture {
protected:
    // The returned pointer holds the one reference, so a count in the tests below reads as 1 plus
    // the number of ids that map the record.
    static Core::RefPtr<Town> town() { return Core::makeRef<Town>(); }
};

TEST_F(TranslationTest, HandsOutIdsInOrderAndKeepsThem)
{
    Translation t;
    auto a = town();
    auto b = town();
    auto c = town();
    EXPECT_EQ(t.getId(*a), 1u);
    EXPECT_EQ(t.getId(*b), 2u);
    EXPECT_EQ(t.getId(*a), 1u);
    EXPECT_EQ(t.getId(*c), 3u);
    EXPECT_EQ(t.nextId(), 4u);
    EXPECT_EQ(b->id(), 2u);
    EXPECT_EQ(t.find(2), b.get());
    EXPECT_EQ(t.find(4), nullptr);
    EXPECT_EQ(t.find(0), nullptr);
    EXPECT_EQ(b->referenceCount(), 2u) << "the Translation holds one reference";
}

TEST_F(TranslationTest, AddMovesTheNextIdAndTwiceChangesNothing)
{
    Translation t;
    auto a = town();
    auto b = town();
    t.add(7, *a);
    EXPECT_EQ(a->id(), 7u);
    // The next id follows the highest one entered: 7 moves it to 8, and handing out 8 moves it to
    // 9.
    EXPECT_EQ(t.getId(*b), 8u);

    t.add(7, *a);
    EXPECT_EQ(t.find(7), a.get());
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(a->referenceCount(), 2u);

    t.add(3, *town()); // below the next id: the next id stays
    EXPECT_EQ(t.nextId(), 9u);
}

// Our own streams: a mapped record added under a free id keeps its old id as well, and each id
// holds a reference to it.
TEST_F(TranslationTest, AMappedRecordAddedUnderAFreeIdHasBothIds)
{
    Translation t;
    auto a = town();
    ASSERT_EQ(t.getId(*town()), 1u);
    ASSERT_EQ(t.getId(*town()), 2u);
    ASSERT_EQ(t.getId(*a), 3u);
    t.add(5, *a);
    EXPECT_EQ(a->id(), 5u);
    EXPECT_EQ(t.find(5), a.get());
    EXPECT_EQ(t.find(3), a.get());
    // The field and idOf name the latest id, while size counts ids and not records: 1, 2, 3 and 5
    // make four.
    EXPECT_EQ(t.idOf(*a), 5u);
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(a->referenceCount(), 3u) << "the Translation holds two references";
    t.add(5, *a); // the pair as it stands
    EXPECT_EQ(a->referenceCount(), 3u);

    // remove drops the id the record's field names, here 5. Id 3 keeps its own entry and reference
    // until removeId takes it out by number.
    t.remove(*a);
    EXPECT_EQ(a->id(), 0u);
    EXPECT_EQ(t.find(5), nullptr);
    EXPECT_EQ(t.find(3), a.get()) << "the older id still names it";
    EXPECT_EQ(a->referenceCount(), 2u);
    t.removeId(3);
    EXPECT_EQ(a->referenceCount(), 1u);

    // Both ids let go of their references when the Translation is cleared.
    t.add(7, *a);
    t.add(8, *a);
    EXPECT_EQ(a->referenceCount(), 3u);
    t.clear();
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(a->id(), 0u);
}

// Our own streams: an unmapped record added under an id in use takes the id; the record it named
// loses it, and the reference it held.
TEST_F(TranslationTest, AnUnmappedRecordAddedUnderAnIdInUseTakesIt)
{
    Translation t;
    auto a = town();
    {
        auto b = town();
        t.add(5, *b);
        t.add(5, *a);
        EXPECT_EQ(t.find(5), a.get());
        EXPECT_EQ(a->id(), 5u);
        EXPECT_EQ(a->referenceCount(), 2u);
        EXPECT_EQ(b->id(), 0u);
        EXPECT_EQ(t.idOf(*b), 0u);
        EXPECT_EQ(b->referenceCount(), 1u);
        // add(5) had moved the next id to 6. The new mapping holds b again, so it outlives this
        // scope until the clear below.
        EXPECT_EQ(t.getId(*b), 6u) << "it is a record without an id";
    }
    t.clear();
    EXPECT_EQ(Samples::g_live, 1);

    // A record the Translation alone held is let go when its id is taken.
    {
        auto b = town();
        t.add(4, *b);
    }
    // a is held here and b by the table alone; when a takes id 4, the last reference to b goes and
    // one record is left.
    EXPECT_EQ(Samples::g_live, 2);
    t.add(4, *a);
    EXPECT_EQ(Samples::g_live, 1);
    EXPECT_EQ(t.size(), 1u);
}

TEST_F(TranslationTest, AClashingAddIsRefusedWithoutAChange)
{
    Translation t;
    auto a = town();
    auto b = town();
    auto fresh = town();
    t.add(3, *a);
    t.add(5, *b);
    // tryAdd answers where add takes over or stops: a already has 3, so neither the taken 5 nor
    // the free 8 is given to it, and fresh may not push b out of 5.
    EXPECT_EQ(t.tryAdd(5, *a), Translation::AddResult::IdInUse);
    // Outside input neither gives a record a second id nor takes an id from its record.
    EXPECT_EQ(t.tryAdd(8, *a), Translation::AddResult::IdInUse);
    EXPECT_EQ(t.tryAdd(5, *fresh), Translation::AddResult::IdInUse);
    EXPECT_EQ(t.tryAdd(5, *b), Translation::AddResult::Ok);
    EXPECT_EQ(t.tryAdd(0, *fresh), Translation::AddResult::IdOutOfRange);
    EXPECT_EQ(t.tryAdd(0xFFFFFFFF, *fresh), Translation::AddResult::IdOutOfRange);
    EXPECT_EQ(t.find(5), b.get());
    EXPECT_EQ(t.find(3), a.get());
    EXPECT_EQ(a->id(), 3u);
    EXPECT_EQ(fresh->id(), 0u);
    EXPECT_EQ(fresh->referenceCount(), 1u);
    EXPECT_EQ(t.find(8), nullptr);
    EXPECT_EQ(t.nextId(), 6u);
}

TEST_F(TranslationTest, RemovedIdsAreNotHandedOutAgainUntilClear)
{
    Translation t;
    auto a = town();
    auto b = town();
    t.getId(*a);
    t.getId(*b);
    t.remove(*a);
    EXPECT_EQ(a->id(), 0u);
    EXPECT_EQ(t.find(1), nullptr);
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(t.getId(*a), 3u);

    t.removeId(2);
    EXPECT_EQ(b->id(), 0u);
    EXPECT_EQ(b->referenceCount(), 1u);
    t.removeId(2);   // unmapped: ignored
    t.remove(*b);    // unmapped: only the id field
    b->setId(9);
    t.remove(*b);
    EXPECT_EQ(b->id(), 0u);

    t.clear();
    EXPECT_EQ(a->id(), 0u);
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.getId(*b), 1u);
}

TEST_F(TranslationTest, TheTranslationKeepsARecordAliveUntilItIsUnmapped)
{
    Translation t;
    {
        auto a = town();
        t.add(4, *a);
    }
    EXPECT_EQ(Samples::g_live, 1);
    t.removeId(4);
    EXPECT_EQ(Samples::g_live, 0);
    {
        auto a = town();
        t.getId(*a);
    }
    t.clear();
    EXPECT_EQ(Samples::g_live, 0);
}

TEST_F(TranslationTest, TentativeChangesAreUndoneUnlessKept)
{
    Translation t;
    auto a = town();
    auto b = town();
    auto c = town();
    auto d = town();
    t.getId(*a);
    t.getId(*b);
    {
        // Before this scope the table is 1 to a and 2 to b, with 3 next. Inside, a loses 1 and
        // gets 10, b gains 7 and loses 2 to d, and c takes 9; the end of the scope has to unwind
        // steps that build on each other.
        Translation::Tentative tentative(t);
        t.add(9, *c);
        t.remove(*a);
        t.add(7, *b); // a second id
        t.add(2, *d); // b's older id taken
        t.getId(*a);
    }
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.nextId(), 3u);
    EXPECT_EQ(t.find(1), a.get());
    EXPECT_EQ(t.find(2), b.get());
    EXPECT_EQ(a->id(), 1u);
    EXPECT_EQ(b->id(), 2u);
    EXPECT_EQ(c->id(), 0u);
    EXPECT_EQ(d->id(), 0u);
    // b's field moved on to 7 inside the scope, so the undo has to restore the field as well as
    // the entry.
    EXPECT_EQ(t.idOf(*b), 2u);
    EXPECT_EQ(t.find(7), nullptr);
    EXPECT_EQ(a->referenceCount(), 2u);
    EXPECT_EQ(b->referenceCount(), 2u);
    EXPECT_EQ(c->referenceCount(), 1u);
    EXPECT_EQ(d->referenceCount(), 1u);
    {
        Translation::Tentative tentative(t);
        t.add(9, *c);
        t.remove(*a);
        // After keep() the end of the scope changes nothing: 9 stays entered, a stays without an
        // id and the next id is 10.
        tentative.keep();
    }
    EXPECT_EQ(t.find(9), c.get());
    EXPECT_EQ(t.find(1), nullptr);
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(t.nextId(), 10u);
}

// A joined client's world replaces every mapping while its stream is read: refused, the stream
// leaves the Translation as it was, the records mapped earlier in it released exactly once.
TEST_F(TranslationTest, AClearUnderATentativeIsUndoneWithTheRest)
{
    Translation t;
    auto a = town();
    auto b = town();
    auto c = town();
    t.getId(*a);
    t.getId(*b);
    t.add(6, *b); // a second id
    {
        Translation::Tentative tentative(t);
        t.add(8, *c);
        t.clear();
        EXPECT_EQ(t.size(), 0u);
        EXPECT_EQ(c->id(), 0u);
        // The clear freed id 1 and set c's field to 0, so this is accepted; the undo has to take c
        // out of 1 for a to get it back.
        EXPECT_EQ(t.tryAdd(1, *c), Translation::AddResult::Ok);
    }
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.nextId(), 7u);
    EXPECT_EQ(t.find(1), a.get());
    EXPECT_EQ(t.find(2), b.get());
    EXPECT_EQ(t.find(6), b.get());
    EXPECT_EQ(t.idOf(*b), 6u);
    EXPECT_EQ(b->id(), 6u);
    EXPECT_EQ(a->referenceCount(), 2u);
    EXPECT_EQ(b->referenceCount(), 3u);
    EXPECT_EQ(c->id(), 0u);
    EXPECT_EQ(c->referenceCount(), 1u);
    {
        Translation::Tentative tentative(t);
        t.clear();
        tentative.keep();
    }
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.nextId(), 1u);
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(b->referenceCount(), 1u);
}

TEST_F(TranslationTest, AClashInOwnInputIsFatal)
{
    Translation t;
    auto a = town();
    auto b = town();
    t.add(3, *a);
    t.add(5, *b);
    char expected[64];
    // The death test matches its text as a regular expression, hence the escaped parentheses. The
    // record's address stands in hexadecimal, and 64 bytes hold the 45 characters a 64-bit address
    // needs at most.
    std::snprintf(expected, sizeof expected, "Map entry already used \\(%" PRIxPTR ",5\\)",
                  reinterpret_cast<std::uintptr_t>(a.get()));
    // Both records are mapped here, and then add ends the process instead of taking the id over.
    // EXPECT_EXIT runs it in a child process, so this process still has 3 and 5 mapped afterwards.
    EXPECT_EXIT(t.add(5, *a), ::testing::ExitedWithCode(os::kFatalExitCode),
                std::string("Error in 'Shared::Translation::add' :\n") + expected);
    EXPECT_EXIT(t.add(0, *town()), ::testing::ExitedWithCode(os::kFatalExitCode), "Network id out of range");
}

// registerWorld over the game's own world root.
class RegisterWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = Database::WorldOwner(Core::makeRef<Database::World>());
        for (int i = 0; i < 2; ++i) {
            world->towns().push_back(Core::makeRef<Database::Town>());
        }
    }

    Database::WorldOwner world;
};

TEST_F(RegisterWorldTest, AssignNumbersTheWorldInWalkingOrder)
{
    Translation t;
    t.getId(*Core::makeRef<Database::Town>()); // ids of before are dropped
    // Assigning clears the table first, so the id handed out above is gone and the numbers start
    // at 1: the world itself, then its towns in list order.
    ASSERT_EQ(t.registerWorld(world.get(), true), Translation::AddResult::Ok);
    EXPECT_EQ(world->id(), 1u);
    EXPECT_EQ(world->towns()[0]->id(), 2u);
    EXPECT_EQ(world->towns()[1]->id(), 3u);
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.nextId(), 4u);
    EXPECT_EQ(t.find(3), world->towns()[1].get());

    ASSERT_EQ(t.registerWorld(nullptr, true), Translation::AddResult::Ok);
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(world->id(), 0u);
}

TEST_F(RegisterWorldTest, KeepEntersStoredIdsAndSkipsZero)
{
    world->setId(1);
    world->towns()[0]->setId(40);
    // A stored 0 means no id: the town is left out and gets 41 later, one above the highest stored
    // id.
    world->towns()[1]->setId(0);
    Translation t;
    ASSERT_EQ(t.registerWorld(world.get(), false), Translation::AddResult::Ok);
    EXPECT_EQ(t.find(1), world.get());
    EXPECT_EQ(t.find(40), world->towns()[0].get());
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.nextId(), 41u);
    EXPECT_EQ(t.getId(*world->towns()[1]), 41u);
}

TEST_F(RegisterWorldTest, TwoRecordsUnderOneStoredIdRefuseTheWorld)
{
    world->setId(1);
    world->towns()[0]->setId(2);
    world->towns()[1]->setId(2);
    Translation t;
    // The second town clashes with the first on 2. The refusal leaves nothing behind, not even the
    // world's own id 1 that came before.
    EXPECT_EQ(t.registerWorld(world.get(), false), Translation::AddResult::IdInUse);
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.nextId(), 1u);
}

} // namespace
