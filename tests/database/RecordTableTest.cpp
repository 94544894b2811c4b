// One check over every record class that is saved: each row builds a populated sample graph
// whose root is of the row's class. Save, load as outside input and save again must give the
// same bytes; every cut of those bytes must be refused; and nothing of any load may stay alive.
// A record class joins by adding its row.
#include "BattleSamples.h"
#include "DatabaseSamples.h"
#include "EventSamples.h"
#include "FleetSamples.h"
#include "LiveObjects.h"
#include "MissionSamples.h"
#include "TestRecords.h"
#include "TownRecordSamples.h"
#include "TownSamples.h"
#include "WorldSamples.h"
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Serialization::LoadError;
using Serialization::LoadResult;

struct SampleRow {
    // Only the pointer is kept, so the text must outlive the row.
    const char* name; // the registration name of the root's class
    // A factory rather than a finished record, so that a test can start counting live objects
    // before the graph exists and can take its own graph apart.
    std::function<Core::RefPtr<Core::ReferencedObject>()> make;
};

// Turns a typed reference into one to the common base so that all rows share a signature. The
// by-value parameter keeps the record alive until the new reference has been made from the raw
// pointer. The object's dynamic type is unchanged, so typeid on the root still finds the row's
// class.
template <class T>
Core::RefPtr<Core::ReferencedObject> asObject(Core::RefPtr<T> record)
{
    return Core::RefPtr<Core::ReferencedObject>(record.get());
}

// Three stops, two of them at one town, one without a town; orders of every kind.
void fillRoute(Database::AutoTradeRoute& route)
{
    route.setId(60);
    // The dash, U+2013, does not fit in one byte, so the name fails to survive if units are cut to
    // their low byte.
    route.setName(u"L\u00fcbeck \u2013 Bergen");
    // Sets the lowest and the highest of 32 bits, so that narrowing the value would show.
    route.setOptions(0x80000001);
    auto luebeck = Core::makeRef<Database::Town>();
    luebeck->setId(61);
    luebeck->index = 3;
    auto bergen = Core::makeRef<Database::Town>();
    bergen->setId(62);
    // Each pointer returned by addStop is finished with before the next stop is added, so nothing
    // here depends on earlier stops staying at their address.
    Database::AutoTradeStop* first = route.addStop(luebeck.get());
    first->setFirst(200, 7, 0.85f);
    first->negateSecond(-1, 7);
    first->setSecond(50, 2, 1.25f);
    first->setFlagB(true);
    Database::AutoTradeStop* second = route.addStop(bergen.get());
    second->negateFirst(0x7FFFFFFF, 19);
    second->setActivity(4, 1);
    second->setFlagA(false);
    route.addStop(luebeck.get())->setSecond(10, 0, 3.5f);
    // The fourth stop is added with a town and then loses it, which puts a null town reference
    // into the sample.
    route.addStop(bergen.get())->setTown(nullptr);
}

// The list is made anew on each call, but the lambdas build no records until make is called, so
// tests that need only the names stay cheap.
std::vector<SampleRow> sampleRows()
{
    // Names need not be unique: Trader, PirateInfo and HideoutData each have two rows with
    // differently built samples. A row may also enter a larger graph from one of its inner
    // records, which makes that record the root and changes the order in which the rest is met.
    std::vector<SampleRow> rows = {
        {"SampleWorld", [] { return asObject(Samples::smallWorld()); }},
        {"World", [] { return asObject(WorldSamples::populatedWorld()); }},
        {"SampleTown",
         [] {
             // The same graph as in the SampleWorld row, entered from a town instead of from the
             // world.
             Core::RefPtr<Samples::World> world = Samples::smallWorld();
             return asObject(world->towns[0]);
         }},
        {"Harbour",
         [] {
             auto harbour = Core::makeRef<Samples::Harbour>();
             harbour->town = Samples::smallWorld()->capital;
             return asObject(harbour);
         }},
        {"Link",
         [] {
             // A ring of two. Following next from the root leads back to the root, so the save has
             // to end in a reference to an object already met instead of writing bodies forever.
             auto first = Core::makeRef<Samples::Link>();
             auto second = Core::makeRef<Samples::Link>();
             first->next = second.get();
             second->next = first.get();
             return asObject(first);
         }},
        {"Depot", [] { return asObject(Samples::fullDepot()); }},
        {"GoodsContainer", [] { return asObject(DatabaseSamples::cargo()); }},
        {"TradeContainer", [] { return asObject(DatabaseSamples::market()); }},
        {"LimitedContainer", [] { return asObject(DatabaseSamples::storage()); }},
        {"Route", [] { return asObject(DatabaseSamples::route()); }},
        {"RoadSpline",
         [] {
             auto spline = Core::makeRef<Database::RoadSpline>();
             spline->setId(70);
             spline->reset(3, Database::RoadSpline::kGate);
             spline->setSlot(5);
             spline->appendPoint({-120.5f, 40.0f}, {12.0f, 0.5f});
             spline->appendPoint({-100.0f, 44.25f}, {10.0f, -1.0f});
             spline->appendPoint({-80.0f, 41.0f}, {9.5f, 0.0f});
             return asObject(spline);
         }},
        {"DecoObject",
         [] {
             auto town = Core::makeRef<Database::Town>();
             town->setId(71);
             town->index = 4;
             // A quarter turn about the second axis, with the offset in the last row. The matrix
             // is not symmetric, so a load that swapped rows and columns would show up in the
             // second save.
             Database::DecoObject::Transform transform = {};
             transform[0] = {0.0f, 0.0f, -1.0f, 0.0f};
             transform[1] = {0.0f, 1.0f, 0.0f, 0.0f};
             transform[2] = {1.0f, 0.0f, 0.0f, 0.0f};
             transform[3] = {212.5f, 0.0f, -37.75f, 1.0f};
             auto deco = Core::makeRef<Database::DecoObject>();
             deco->setId(72);
             deco->initialize(town.get(), transform, 3);
             return asObject(deco);
         }},
        {"PlayerData", [] { return asObject(DatabaseSamples::player()); }},
        {"Ledger", [] { return asObject(Samples::makeLedger(3, 10)); }},
        {"AutoTradeRoute",
         [] {
             auto route = Core::makeRef<Database::AutoTradeRoute>();
             fillRoute(*route);
             return asObject(route);
         }},
        {"AutoTradeLogic",
         [] {
             auto logic = Core::makeRef<Database::AutoTradeLogic>();
             // The route part is filled by the same helper as in the AutoTradeRoute row. It runs
             // first, so four stops exist by the time setCurrentStop(2) is called.
             fillRoute(*logic);
             logic->setStartTime(256);
             logic->addToValue(Database::AutoTradeLogic::Value::A, 70);
             logic->addSale(12, 9.5f);
             logic->recordStop(30, 60, 300, 0);
             logic->setCurrentStop(2);
             logic->recordStop(45, 60, 500, 2);
             logic->addToValue(Database::AutoTradeLogic::Value::G, 3);
             logic->setByteJ(4);
             return asObject(logic);
         }},
        {"Entry",
         [] {
             // The root is the last entry, not the ledger, so saving starts from inside the
             // ledger's graph.
             Core::RefPtr<Samples::Ledger> ledger = Samples::makeLedger(2, 4);
             return asObject(ledger->entries.back());
         }},
        {"Convoy", [] { return asObject(FleetSamples::convoy()); }},
        {"Ship", [] { return asObject(FleetSamples::convoy()->ships().front()); }},
        {"Captain", [] { return asObject(Core::RefPtr<Database::Captain>(FleetSamples::convoy()->captain())); }},
        {"Trek", [] { return asObject(FleetSamples::trek()); }},
        {"Trader", [] { return asObject(DatabaseSamples::trader()); }},
        {"Trader", [] { return asObject(DatabaseSamples::pirates()); }},
        {"PirateInfo", [] { return asObject(MissionSamples::closedClan()); }},
        {"PirateInfo", [] { return asObject(Core::makeRef<Database::PirateInfo>()); }},
        {"Mission", [] { return asObject(MissionSamples::mission()); }},
        {"Port", [] { return asObject(MissionSamples::port()); }},
        {"SeaBattle", [] { return asObject(BattleSamples::seaBattle()); }},
        {"SeaBattleShip", [] { return asObject(BattleSamples::seaBattle()->ships()[1]); }},
        {"SeaBattleObstacle", [] { return asObject(BattleSamples::obstacle()); }},
        {"Projectile", [] { return asObject(BattleSamples::seaBattle()->projectiles().front()); }},
        {"Storm", [] { return asObject(BattleSamples::storm()); }},
        {"Flotsam", [] { return asObject(BattleSamples::flotsam()); }},
        {"TrekBattle", [] { return asObject(BattleSamples::trekBattle()); }},
        {"StoreKeeper", [] { return asObject(TownRecordSamples::storeKeeper()); }},
        {"Office", [] { return asObject(TownRecordSamples::office()); }},
        {"OfficeBalance",
         [] { return asObject(Core::RefPtr<Database::OfficeBalance>(TownRecordSamples::office()->balance)); }},
        {"MayorBalance", [] { return asObject(TownRecordSamples::mayorBalance()); }},
        {"ShipYard", [] { return asObject(TownRecordSamples::shipYard()); }},
        {"Guild", [] { return asObject(TownRecordSamples::guild()); }},
        {"TownBattle", [] { return asObject(TownRecordSamples::townBattle()); }},
        {"Sovereign", [] { return asObject(TownRecordSamples::sovereign()); }},
        {"Town", [] { return asObject(TownSamples::town()); }},
        {"HideoutData", [] { return asObject(TownSamples::town()->dataPart); }},
        {"Hideout", [] { return asObject(TownSamples::hideout()); }},
        {"HideoutData", [] { return asObject(TownSamples::hideout()->dataPart); }},
        {"Building", [] { return asObject(TownSamples::town()->buildings[1]); }},
        {"BuildingConstruction", [] { return asObject(TownSamples::town()->constructions[0]); }},
    };
    // Event classes bring their own list of samples and join the table here. The lambda holds a
    // copy of the factory because event is only a loop reference, while the row lives on after the
    // loop.
    for (const EventSamples::Sample& event : EventSamples::samples()) {
        rows.push_back({event.name, [make = event.make] { return asObject(make()); }});
    }
    return rows;
}

class RecordTableTest : public RecordTest::RecordFixture {
protected:
    // Runs before each test, so the types are registered by the time a test looks up a key or
    // loads a record.
    void SetUp() override
    {
        RecordFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
    }

    // Releases a loaded or built graph: takes it apart first.
    static void release(Core::RefPtr<Core::ReferencedObject>& root)
    {
        // Has to come before the reset, while the root can still be reached: records that refer to
        // each other would otherwise keep themselves alive. Taking the caller's reference and
        // clearing it also makes sure that the root itself is let go.
        Database::takeApart(root.get());
        root.reset();
    }
};

// Checks one direction only: a registered name without a row fails, while a row whose name is not
// in databaseTypeNames() passes.
TEST_F(RecordTableTest, EveryRegisteredRecordClassHasASampleRow)
{
    std::set<std::string> rows;
    for (const SampleRow& row : sampleRows()) {
        rows.insert(row.name);
    }
    for (const char* name : Database::databaseTypeNames()) {
        // Does not stop at the first failure, so one run names each class that lacks a row.
        EXPECT_TRUE(rows.contains(name)) << name << " has no sample row";
    }
}

// Loading finds a class by its key alone, so two names with one key would make the stored data
// ambiguous.
TEST_F(RecordTableTest, RegisteredNamesHaveDistinctKeys)
{
    // The two calls have to yield iterators into the same range, so databaseTypeNames() must not
    // return a fresh container each time.
    std::vector<const char*> names(Database::databaseTypeNames().begin(), Database::databaseTypeNames().end());
    for (const SampleRow& row : sampleRows()) {
        names.push_back(row.name);
    }
    std::set<std::string> distinct;
    std::map<std::uint32_t, std::string> keys;
    for (const char* name : names) {
        // A name that comes up again, from a second row or from both lists, has the same key as
        // before and would be reported as a clash with itself.
        if (!distinct.insert(name).second) {
            continue;
        }
        const std::uint32_t key = keyOf(name);
        // An existing entry is not overwritten by emplace; on a clash the iterator leads to the
        // earlier name, which the message then shows.
        const auto [it, inserted] = keys.emplace(key, name);
        EXPECT_TRUE(inserted) << name << " and " << it->second << " share the key " << key;
        // A null reference stores its marker where the key would stand, so a class with that key
        // could not be told from null.
        EXPECT_NE(key, Serialization::ArchiveReference::kNull) << name << " hashes to the null key";
    }
}

// Comparing bytes covers the saved fields of every class without a comparison per class. A member
// that saving leaves out goes unnoticed here.
TEST_F(RecordTableTest, SaveLoadSaveGivesTheSameBytesAndLeavesNothingAlive)
{
    for (const SampleRow& row : sampleRows()) {
        SCOPED_TRACE(row.name);
        // Created before the sample, so that the count takes in the built graph as well as the
        // loaded one.
        RecordTest::LiveObjects live;
        std::vector<std::uint8_t> bytes;
        {
            Core::RefPtr<Core::ReferencedObject> root = row.make();
            // The dynamic type of the root must match the row's name; otherwise the row would
            // count as coverage for a class it does not save.
            ASSERT_EQ(Serialization::TypeLibrary::instance()->keyFor(typeid(*root)), keyOf(row.name));
            Serialization::saveObjectToBytes(bytes, root.get());
            release(root);
        }
        // The sample must be gone before the load starts, so that a count above zero at the end
        // can only come from the loaded graph.
        ASSERT_EQ(live.count(), 0) << "the sample graph was not taken apart";

        Core::RefPtr<Core::ReferencedObject> loaded;
        const LoadResult result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        ASSERT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        std::vector<std::uint8_t> again;
        Serialization::saveObjectToBytes(again, loaded.get());
        EXPECT_EQ(again, bytes);
        release(loaded);
        EXPECT_EQ(live.count(), 0) << "a loaded record outlived its graph";
    }
}

// Every cut of every row, in interleaved slices that run side by side: slice k takes the
// lengths k, k + kCutSlices, ... of each row.
constexpr int kCutSlices = 8;

// Adds a slice number to the table fixture and inherits its registration and release().
class RecordTableCuts : public RecordTableTest, public ::testing::WithParamInterface<int> {};

TEST_P(RecordTableCuts, EveryCutIsRefusedAndLeavesNothingAlive)
{
    for (const SampleRow& row : sampleRows()) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bytes;
        {
            Core::RefPtr<Core::ReferencedObject> root = row.make();
            Serialization::saveObjectToBytes(bytes, root.get());
            release(root);
        }
        // Starts after the sample has been released, so the count concerns the refused loads
        // alone.
        RecordTest::LiveObjects live;
        // With 8 slices and 20 bytes, slice 3 tries the lengths 3, 11 and 19, and slice 0 tries 0,
        // 8 and 16. Together the slices try 0 to 19 once each. The full length is left out because
        // it loads.
        for (std::size_t length = static_cast<std::size_t>(GetParam()); length < bytes.size(); length += kCutSlices) {
            Core::RefPtr<Core::ReferencedObject> loaded;
            const LoadResult result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(length), loaded);
            // Two errors are accepted because a cut can fall inside a value or leave a count
            // without the elements it announces.
            ASSERT_TRUE(result.error() == LoadError::ShortRead || result.error() == LoadError::CountTooLarge)
                << "cut at " << length << ": " << result.describe();
            ASSERT_FALSE(loaded);
            // No release() comes before this check: the loader itself has to free whatever it had
            // built when it gave up, cycles included.
            ASSERT_EQ(live.count(), 0) << "cut at " << length;
        }
    }
}

// Range excludes its end, so the slices are 0 to 7. Start values and step both come from
// kCutSlices; if they differed, some lengths would be skipped or tried twice.
INSTANTIATE_TEST_SUITE_P(Slices, RecordTableCuts, ::testing::Range(0, kCutSlices));

} // namespace
