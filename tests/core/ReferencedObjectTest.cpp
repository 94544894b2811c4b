/*
 * Tests reference counting, RefPtr and the list helpers by counting destructor calls. An object
 * starts with one reference that belongs to its creator, and removing the last one deletes it.
 * Both test classes add to g_destroyed from their destructors, and the fixture resets it before
 * each test, so the expected totals are per test. Objects are made with new because the count
 * deletes them.
 */
#include "core/CountedList.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

// Atomic because destructors run on either of two threads in the barrier test.
std::atomic<int> g_destroyed{0};

class Counted : public Core::ReferencedObject {
public:
    explicit Counted(int v = 0) : value(v) {}
    ~Counted() override { ++g_destroyed; }
    int value;
};

class Record : public Core::ReferencedObjectUnchecked {
public:
    explicit Record(int i) : id(i) {}
    ~Record() override { ++g_destroyed; }
    int id;
};

class ReferencedObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(ReferencedObjectTest, NewObjectHasCountOneAndDiesAtZero)
{
    auto* obj = new Counted(7);
    EXPECT_EQ(obj->referenceCount(), 1);
    obj->addReference();
    EXPECT_EQ(obj->referenceCount(), 2);
    obj->removeReference();
    EXPECT_EQ(g_destroyed, 0);
    obj->removeReference();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ReferencedObjectTest, TwoThreadsRemovingTheLastTwoReferencesDestroyOnce)
{
    // Two long-lived threads meet at a barrier each round and drop one reference each.
    constexpr int kRounds = 5000;
    std::vector<Counted*> objects;
    for (int i = 0; i < kRounds; ++i) {
        auto* obj = new Counted();
        obj->addReference(); // count 2
        objects.push_back(obj);
    }
    // The barrier releases both threads together in each round, so their two removals on the same
    // object are likely to overlap. If both saw zero, the object would be deleted twice; if
    // neither did, the total would stay below kRounds.
    std::barrier sync(2);
    auto drop = [&] {
        for (Counted* obj : objects) {
            sync.arrive_and_wait();
            obj->removeReference();
        }
    };
    std::thread a(drop);
    std::thread b(drop);
    a.join();
    b.join();
    EXPECT_EQ(g_destroyed, kRounds);
}

TEST_F(ReferencedObjectTest, ManyThreadsAddingAndRemovingKeepTheCount)
{
    auto* obj = new Counted();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The creator's reference is held throughout, so the count moves between 1 and 5 and
        // cannot reach zero while the threads run. A lost update would show in the final count.
        threads.emplace_back([obj] {
            for (int i = 0; i < 10000; ++i) {
                obj->addReference();
                obj->removeReference();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(obj->referenceCount(), 1);
    EXPECT_EQ(g_destroyed, 0);
    obj->removeReference();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ReferencedObjectTest, MoreThan65535ReferencesKeepTheObjectAlive)
{
    // A record shared by every entry of a large world is referenced this often.
    constexpr int kReferences = 70000;
    auto* shared = new Record(7);
    for (int i = 0; i < kReferences; ++i) {
        shared->addReference();
    }
    EXPECT_EQ(shared->referenceCount(), static_cast<std::uint32_t>(kReferences) + 1);
    for (int i = 0; i < kReferences; ++i) {
        shared->removeReference();
    }
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(shared->id, 7);
    shared->removeReference();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ReferencedObjectTest, UncheckedCountDestroysAtZero)
{
    auto* rec = new Record(1);
    rec->addReference();
    EXPECT_EQ(rec->referenceCount(), 2);
    rec->removeReference();
    rec->removeReference();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ReferencedObjectTest, RefPtrHoldsOneReferenceAndSelfAssignmentIsSafe)
{
    auto* obj = new Counted(3);
    {
        Core::RefPtr<Counted> p(obj); // adds one
        obj->removeReference();       // creator gives up its first reference
        EXPECT_EQ(obj->referenceCount(), 1);
        // The count is 1 here, so releasing the old object before adding to the new one would
        // delete it in the middle of the assignment.
        p = obj;                       // the object it already holds
        EXPECT_EQ(obj->referenceCount(), 1);
        Core::RefPtr<Counted> q = p;
        EXPECT_EQ(obj->referenceCount(), 2);
        q = nullptr;
        EXPECT_EQ(obj->referenceCount(), 1);
        Core::RefPtr<Counted>& alias = p;
        p = alias; // assigning a pointer to itself
        EXPECT_EQ(p->value, 3);
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);

    // makeRef takes over the creator's reference instead of adding one, so no removeReference is
    // needed as it was above.
    auto made = Core::makeRef<Counted>(9);
    EXPECT_EQ(made->referenceCount(), 1);
    made.reset();
    EXPECT_EQ(g_destroyed, 2);
}

// Each entry carries the creator's reference, which the list now owns; taking an entry out through
// the helpers below destroys the record.
std::vector<Record*> makeList(int n)
{
    std::vector<Record*> list;
    for (int i = 0; i < n; ++i) {
        list.push_back(new Record(i));
    }
    return list;
}

std::vector<int> ids(const std::vector<Record*>& list)
{
    std::vector<int> out;
    for (auto* r : list) {
        out.push_back(r->id);
    }
    return out;
}

TEST_F(ReferencedObjectTest, CountedListRemovalMovesTheLastElementIntoTheGap)
{
    auto list = makeList(4);
    Core::removeRefAtSwap(list, 3); // the last: the others stay in place
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2}));
    Core::removeRefAtSwap(list, 0); // the first: the last moves to the front
    EXPECT_EQ(ids(list), (std::vector<int>{2, 1}));
    EXPECT_EQ(g_destroyed, 2);

    // Lives on the stack, so releasing its only reference would delete memory that did not come
    // from new. It is still alive at the last check and is not part of the 4 counted there.
    Record stranger(99);
    Core::removeRefSwap(list, &stranger); // not in the list: nothing happens
    EXPECT_EQ(ids(list), (std::vector<int>{2, 1}));
    Core::removeRefSwap(list, list[1]);
    EXPECT_EQ(ids(list), (std::vector<int>{2}));

    // A null entry must be skipped when the array is released. The 4 destroyed are two by index,
    // one by pointer and the last one here.
    list.push_back(nullptr);
    Core::releaseRefArray(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(g_destroyed, 4);
}

TEST_F(ReferencedObjectTest, InsertPointAtMovesTheRestUp)
{
    struct Pt {
        int x, y;
        bool operator==(const Pt&) const = default;
    };
    std::vector<Pt> pts{{1, 1}, {3, 3}};
    Core::insertPointAt(pts, 1, Pt{2, 2});
    // Index 3 equals the current size, which is allowed and appends. The list grows from 1 3 to 1
    // 2 3, then 1 2 3 4, then 0 1 2 3 4.
    Core::insertPointAt(pts, 3, Pt{4, 4});
    Core::insertPointAt(pts, 0, Pt{0, 0});
    EXPECT_EQ(pts, (std::vector<Pt>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

} // namespace
