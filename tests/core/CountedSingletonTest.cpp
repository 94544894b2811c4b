/*
 * Tests the slot that holds a class's single instance and the reference the slot keeps on it. One
 * class is placed into its slot by hand, the other is created through its record, and g_live with
 * the reference counts shows who still holds what. The slots and the counter outlive a test, so
 * each test has to leave them empty.
 */
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

namespace {

int g_live = 0;

class Placed : public Core::ReferencedObject, public Core::CountedSingleton<Placed> {
public:
    static constexpr const char* kSingletonName = "Placed";
    Placed() { ++g_live; }
    ~Placed() override { --g_live; }
};

class Listed : public Core::ReferencedObject,
               public Core::CountedSingleton<Listed, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "Listed";
    Listed() { ++g_live; }
    ~Listed() override { --g_live; }
};

TEST(CountedSingleton, TheRecordNamesTheClassAndOnlyAListedOneIsMadeByIt)
{
    EXPECT_STREQ(Placed::singletonRecord().name, "Placed");
    EXPECT_EQ(Placed::singletonRecord().create, nullptr);
    EXPECT_STREQ(Listed::singletonRecord().name, "Listed");
    ASSERT_NE(Listed::singletonRecord().create, nullptr);

    // What the list makes, it releases: the slot's reference is the only one.
    kit::SingletonRecord& record = Listed::singletonRecord();
    // The record's functions do not touch the slot here: the test stores the created object itself
    // and clears the pointer after the release.
    record.instance = record.create();
    EXPECT_EQ(g_live, 1);
    EXPECT_EQ(Listed::instance()->referenceCount(), 1u);
    record.release(record.instance);
    record.instance = nullptr;
    EXPECT_EQ(g_live, 0);
}

TEST(CountedSingleton, ReplacingHoldsTheNewInstanceAndReleasesTheOld)
{
    auto first = Core::makeRef<Placed>();
    Placed::replaceInstance(first.get());
    EXPECT_EQ(Placed::instance(), first.get());
    EXPECT_EQ(first->referenceCount(), 2u);

    Placed::replaceInstance(first.get()); // the same object again keeps one slot reference
    EXPECT_EQ(first->referenceCount(), 2u);

    // The temporary reference ends with this statement, so the new object lives on the slot's
    // reference alone. The old one survives through first, which makes two live objects.
    Placed::replaceInstance(Core::makeRef<Placed>().get());
    EXPECT_EQ(first->referenceCount(), 1u);
    EXPECT_EQ(g_live, 2);
    first.reset();
    EXPECT_EQ(g_live, 1);

    Placed::replaceInstance(nullptr);
    EXPECT_EQ(Placed::instance(), nullptr);
    EXPECT_EQ(g_live, 0);
}

TEST(CountedSingleton, AReplacedInstancePutsThePreviousOneBack)
{
    auto previous = Core::makeRef<Placed>();
    Placed::replaceInstance(previous.get());
    {
        const TestSupport::ReplacedInstance<Placed> replaced(Core::makeRef<Placed>().get());
        EXPECT_NE(Placed::instance(), previous.get());
        EXPECT_EQ(g_live, 2);
    }
    // The guard's end released its own object and restored the previous one, so the live count
    // falls from 2 to 1.
    EXPECT_EQ(Placed::instance(), previous.get());
    EXPECT_EQ(g_live, 1);
    Placed::replaceInstance(nullptr);
    EXPECT_EQ(previous->referenceCount(), 1u);
}

} // namespace
