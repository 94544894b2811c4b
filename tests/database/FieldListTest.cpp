// What the field lists add to the record forms: base-class parts, the event head, older layouts
// of derived classes, enumerations with their range, what outside input may not claim, and the
// reference walks (drop, collect, teardown) that come from the same list.
#include "TestRecords.h"
#include "database/Events/Event.h"
#include "database/Teardown.h"
#include "platform/os/Fatal.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using RecordTest::Depot;
using RecordTest::Harbour;
using RecordTest::Link;
using RecordTest::Position;
using RecordTest::Town;
using RecordTest::World;
using Serialization::LoadError;
using Serialization::LoadResult;
using TestSupport::Bytes;

// An event with a reference and a value of its own.
class Timer : public Database::Record<Timer, Database::Event> {
public:
    static constexpr const char* kTypeName = "Timer";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kKind = 18;

    Timer() : Record(kKind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.mission, self.value);
    }

    Core::RefPtr<Town> mission;
    std::uint32_t value = 0;
};

// A span whose start may not pass its end; a town follows the condition.
class Span : public Database::Record<Span> {
public:
    static constexpr const char* kTypeName = "Span";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.start, self.end);
        v.require(self, [](const auto& span) { return span.start <= span.end; });
        v.field(self.town);
    }

    std::uint16_t start = 0;
    std::uint16_t end = 0;
    Core::RefPtr<Town> town;
};

// Two values behind a version byte of their own, a town reference likewise, and a repair that
// caps the first value once the values have been read or written.
class Tally : public Database::Record<Tally> {
public:
    static constexpr const char* kTypeName = "Tally";
    static constexpr std::uint32_t kTypeVersion = 0;
    static constexpr std::uint32_t kCap = 100;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.nested(self.values);
        v.nested(self.town);
        v.repair(self, [](auto& tally) {
            ++tally.repairs;
            if (tally.values[0] > kCap) {
                tally.values[0] = kCap;
            }
        });
        v.field(self.after);
    }

    std::array<std::uint32_t, 2> values = {};
    Core::RefPtr<Town> town;
    std::uint32_t after = 0;
    int repairs = 0; // not saved
};

// Texts owned through structure pointers: a slot may be empty, two slots may share a text.
class Roster : public Database::Record<Roster> {
public:
    static constexpr const char* kTypeName = "Roster";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.names, self.motto);
    }

    std::vector<std::shared_ptr<Core::WideString>> names;
    std::shared_ptr<Core::WideString> motto;
};

class FieldListTest : public RecordTest::RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        Serialization::TypeLibrary::instance()->registerType<Timer>();
        Serialization::TypeLibrary::instance()->registerType<Span>();
        Serialization::TypeLibrary::instance()->registerType<Tally>();
        Serialization::TypeLibrary::instance()->registerType<Roster>();
    }

    // A depot body of layout 1 with a null town, no things and the kind given.
    static Bytes depot(std::uint8_t version, std::uint8_t kind, std::uint8_t cellLayout = 1)
    {
        Bytes b;
        b.u32(keyOf("Depot")).u8(version).u32(0x31000001);
        b.u8(0).u8(0).u32(7).u8(0).u32(0xFFFFFFFF); // harbour part: its body head and town
        b.u8(0).u32(0);                               // things
        b.u8(kind);
        b.u8(0).u32(1).u8(cellLayout).u16(1).u16(2);  // cells
        b.u32(2).u8(1).u16(0).u16(0).u8(1).u16(0).u16(0); // corners
        b.u8(0).u32(0);                               // notes
        b.u32(3).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0); // levels
        if (version >= 1) {
            b.u16(0xFFFE).u16(9);
        } else {
            b.u8(0xFE);
        }
        b.u8(0).u32(0xFFFFFFFF); // keeper
        return b;
    }
};

TEST_F(FieldListTest, DerivedClassBodyOpensWithTheWholeBodyOfItsBase)
{
    auto fresh = Core::makeRef<Depot>();
    fresh->setId(7);
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, fresh.get());
    Bytes expected;
    expected.u32(keyOf("Depot")).u8(1).u32(0x31000001)
        .u8(0)                      // the base-class part: version byte 0, then the harbour's body
        .u8(0).u32(7)               // its body head
        .u8(0).u32(0xFFFFFFFF)      // its town
        .u8(0).u32(0)               // things
        .u8(0)                      // kind
        .u8(0).u32(0)               // cells
        .u32(2).u8(1).u16(0xFFFF).u16(0xFFFF).u8(1).u16(0xFFFF).u16(0xFFFF) // corners
        .u8(0).u32(0)               // notes
        .u32(3).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0).u32(2).u32(0).u32(0) // levels
        .u16(0).u16(0)              // small value, capacity
        .u8(0).u32(0xFFFFFFFF);     // keeper
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
}

TEST_F(FieldListTest, DerivedClassRoundTripsAndReadsItsOlderLayout)
{
    Core::RefPtr<Depot> current = loadGameData<Depot>(depot(1, 1));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id(), 7u);
    EXPECT_EQ(current->kind, Depot::Kind::Yard);
    ASSERT_EQ(current->cells.size(), 1u);
    EXPECT_EQ(current->cells[0].y, 2);
    EXPECT_EQ(current->levels[2][1], 0u);
    EXPECT_EQ(current->small, 0xFFFE);
    EXPECT_EQ(current->capacity, 9);
    std::vector<std::uint8_t> again;
    Serialization::saveObjectToBytes(again, current.get());
    EXPECT_EQ(TestSupport::hex(again), TestSupport::hex(depot(1, 1)));

    // Layout 0: the small value was one signed byte, the capacity did not exist.
    Core::RefPtr<Depot> old = loadGameData<Depot>(depot(0, 1));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->small, 0xFFFE);
    EXPECT_EQ(old->capacity, Depot::kDefaultCapacity);
}

TEST_F(FieldListTest, NestedMembersAndRepairsAfterReadingAndWriting)
{
    auto tally = Core::makeRef<Tally>();
    tally->setId(3);
    tally->values = {150, 7};
    tally->after = 9;
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, tally.get());
    const Bytes expected = Bytes()
                               .u32(keyOf("Tally")).u8(0).u32(0x31000001).u8(0).u32(3)
                               .u8(0).u32(2).u32(150).u32(7) // the values behind their version byte
                               .u8(0).u8(0).u32(0xFFFFFFFF)  // the reference behind its version byte
                               .u32(9);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
    // The saved object is repaired once its bytes are out.
    EXPECT_EQ(tally->repairs, 1);
    EXPECT_EQ(tally->values[0], Tally::kCap);

    for (const bool checked : {false, true}) {
        Core::RefPtr<Tally> loaded;
        if (checked) {
            ASSERT_TRUE(loadChecked(expected.get(), loaded).ok());
        } else {
            loaded = loadGameData<Tally>(expected.get());
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->repairs, 1);
        EXPECT_EQ(loaded->values, (std::array<std::uint32_t, 2>{Tally::kCap, 7}));
        EXPECT_EQ(loaded->after, 9u);
    }

    // The walks of references go through nested members too.
    tally->town = Core::makeRef<Town>().get();
    std::vector<Core::ReferencedObject*> found;
    tally->collectReferences(found);
    EXPECT_EQ(found, std::vector<Core::ReferencedObject*>{tally->town.get()});
    tally->dropReferences();
    EXPECT_FALSE(tally->town);
    EXPECT_EQ(tally->repairs, 1);

    // A load cut before the repair is refused.
    const std::vector<std::uint8_t> cut(expected.get().begin(), expected.get().begin() + 30); // inside the reference
    Core::RefPtr<Tally> refused;
    EXPECT_EQ(loadChecked(cut, refused).error(), LoadError::ShortRead);
}

TEST_F(FieldListTest, TextsThroughStructurePointersAreWrittenOnceAndLoadShared)
{
    auto roster = Core::makeRef<Roster>();
    roster->setId(4);
    const auto ab = std::make_shared<Core::WideString>(u"Ab");
    roster->names = {ab, nullptr, ab, std::make_shared<Core::WideString>()};
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, roster.get());
    const Bytes head = Bytes().u32(keyOf("Roster")).u8(0).u32(0x31000001).u8(0).u32(4).u8(0);
    const Bytes expected = Bytes(head)
                               .u32(4)
                               .u32(0x31000002).u8(0).u32(3).u16(u'A').u16(u'b').u16(0) // first meeting
                               .u32(0xFFFFFFFF)                                        // an empty slot
                               .u32(0x31000002).u8(0)                                  // met before
                               .u32(0x31000003).u8(0).u32(1)                           // the empty text
                               .u32(0xFFFFFFFF);                                       // no motto
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    Core::RefPtr<Roster> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    ASSERT_EQ(loaded->names.size(), 4u);
    ASSERT_TRUE(loaded->names[0]);
    EXPECT_EQ(loaded->names[0]->view(), u"Ab");
    EXPECT_FALSE(loaded->names[1]);
    EXPECT_EQ(loaded->names[2], loaded->names[0]);
    ASSERT_TRUE(loaded->names[3]);
    EXPECT_TRUE(loaded->names[3]->isEmpty());
    EXPECT_FALSE(loaded->motto);
    std::vector<std::uint8_t> again;
    Serialization::saveObjectToBytes(again, loaded.get());
    EXPECT_EQ(again, bytes);

    // Texts hold no records: the walks pass them over and the release keeps them.
    std::vector<Core::ReferencedObject*> found;
    loaded->collectReferences(found);
    EXPECT_TRUE(found.empty());
    loaded->dropReferences();
    EXPECT_EQ(loaded->names.size(), 4u);
    EXPECT_EQ(loaded->names[0]->view(), u"Ab");

    // From outside: a text that claims the record's own reference, a count past the input, and
    // every cut.
    const Bytes record = Bytes(head).u32(1).u32(0x31000001).u8(0).u32(1).u32(0xFFFFFFFF);
    const Bytes huge = Bytes(head).u32(1).u32(0x31000002).u8(0).u32(0x7FFFFFFF).u16(u'A');
    Core::RefPtr<Roster> refused;
    EXPECT_EQ(loadChecked(record.get(), refused).error(), LoadError::WrongClass);
    EXPECT_FALSE(loadChecked(huge.get(), refused).ok());
    EXPECT_FALSE(refused);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(loadChecked(cut, refused).ok()) << "cut at " << length;
        EXPECT_FALSE(refused);
    }
}

TEST_F(FieldListTest, EventBodyBeginsWithTheFourteenByteEventHead)
{
    auto timer = Core::makeRef<Timer>();
    timer->setId(0x0102);
    timer->setDueTime(93440);
    timer->value = 5;
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, timer.get());
    const Bytes expected = Bytes()
                               .u32(keyOf("Timer")).u8(0).u32(0x31000001)
                               .u8(0).u8(0).u32(0x0102).u32(18).u32(93440) // event head
                               .u8(0).u32(0xFFFFFFFF)                      // mission
                               .u32(5);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));

    // The stored kind replaces the class's.
    std::vector<std::uint8_t> stored = expected.get();
    stored[15] = 19;
    Core::RefPtr<Timer> loaded = loadGameData<Timer>(stored);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->kind(), 19u);
    EXPECT_EQ(loaded->dueTime(), 93440u);
    EXPECT_EQ(loaded->id(), 0x0102u);

    timer->mission = Core::makeRef<Town>().get();
    timer->releaseHeldRecords();
    EXPECT_FALSE(timer->mission);
}

// What outside input may not claim, and what the game's own data does with the same bytes.
TEST_F(FieldListTest, OutsideInputCannotClaimNewerLayoutsOrValuesOutOfRange)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        LoadError checked;
    };
    Bytes newerTown =
        Bytes().u32(keyOf("SampleTown")).u8(3).u32(0x31000001).u8(0).u32(1).u32(0).u32(0).u8(0).u32(0).u32(0);
    newerTown.u8(0).u32(0xFFFFFFFF).u8(0).u32(0).u8(0).u32(0).u8(1).u16(0).u16(0).u8(9);
    const std::vector<Case> cases = {
        {"type version newer than the class", newerTown.get(), LoadError::NewerVersion},
        {"enumeration value out of range", depot(1, 2).get(), LoadError::Malformed},
        {"structure layout newer than the structure", depot(1, 1, 2).get(), LoadError::NewerVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<Core::ReferencedObject> target;
        const LoadResult result = loadChecked(c.bytes, target);
        EXPECT_EQ(result.error(), c.checked) << result.describe();
        EXPECT_FALSE(target);
        EXPECT_EQ(RecordTest::g_live, 0);
    }

    // Game data reads a newer body as the current layout and keeps the stored values.
    Core::RefPtr<Town> town = loadGameData<Town>(newerTown.get());
    ASSERT_TRUE(town);
    EXPECT_EQ(town->rating, 9);
    Core::RefPtr<Depot> odd = loadGameData<Depot>(depot(1, 2).get());
    ASSERT_TRUE(odd);
    EXPECT_EQ(static_cast<int>(odd->kind), 2);
}

TEST_F(FieldListTest, ConditionsWriteNothingAndRefuseOnlyOutsideInputThatBreaksThem)
{
    const auto spanBytes = [](std::uint16_t start, std::uint16_t end) {
        Bytes b;
        b.u32(keyOf("Span")).u8(0).u32(0x31000001).u8(0).u32(3).u16(start).u16(end);
        b.u8(0).u32(keyOf("SampleTown")).u8(2).u32(0x31000002).u8(0).u32(4).u32(0).u32(4).u16(1).u16(2).u16(3).u16(4);
        b.u8(0).u32(1).u32(0).u8(0).u32(0xFFFFFFFF).u8(0).u32(0).u8(0).u32(0).u8(1).u16(0xFFFF).u16(0xFFFF).u8(50);
        return b;
    };
    auto span = Core::makeRef<Span>();
    span->setId(3);
    span->start = 2;
    span->end = 5;
    span->town = Core::makeRef<Town>().get();
    span->town->setId(4);
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, span.get());
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(spanBytes(2, 5)));

    Core::RefPtr<Span> loaded;
    ASSERT_TRUE(loadChecked(spanBytes(5, 5), loaded).ok());
    EXPECT_TRUE(loaded->town);
    loaded.reset();

    const std::vector<std::uint8_t> broken = spanBytes(6, 5);
    EXPECT_EQ(loadChecked(broken, loaded).error(), LoadError::Malformed);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(RecordTest::g_live, 1); // only the town of the span above

    // The game's own data is taken as it stands; the walks pass the condition by.
    Core::RefPtr<Span> taken = loadGameData<Span>(broken);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->start, 6);
    std::vector<Core::ReferencedObject*> found;
    taken->collectReferences(found);
    EXPECT_EQ(found.size(), 1u);
    taken->dropReferences();
    EXPECT_FALSE(taken->town);
}

TEST_F(FieldListTest, ReleaseKeepsMarkedMembersButARefusedLoadDropsThemToo)
{
    auto keeper = Core::makeRef<Link>();
    auto depot = Core::makeRef<Depot>();
    depot->town = Core::makeRef<Town>().get();
    depot->things = {keeper.get()};
    depot->keeper = keeper.get();
    depot->dropReferences();
    EXPECT_FALSE(depot->town);
    EXPECT_TRUE(depot->things.empty());
    EXPECT_EQ(depot->keeper.get(), keeper.get());

    // A cycle only through the kept member: a refused load must still free it.
    depot->keeper = depot.get();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, depot.get());
    depot->keeper.reset();
    depot.reset();
    keeper.reset();
    ASSERT_EQ(RecordTest::g_live, 0);
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    Core::RefPtr<Depot> loaded;
    EXPECT_EQ(loadChecked(cut, loaded).error(), LoadError::ShortRead);
    EXPECT_EQ(RecordTest::g_live, 0);
}

TEST_F(FieldListTest, TeardownAlsoBreaksCyclesThroughKeptMembers)
{
    auto depot = Core::makeRef<Depot>();
    auto other = Core::makeRef<Depot>();
    depot->keeper = other.get();
    other->keeper = depot.get();
    Database::takeApart(depot.get());
    EXPECT_FALSE(depot->keeper);
    other.reset();
    depot.reset();
    EXPECT_EQ(RecordTest::g_live, 0);
}

TEST_F(FieldListTest, CollectorFindsEveryHeldRecordOnceThroughStructures)
{
    Core::RefPtr<Depot> depot = Samples::fullDepot();
    std::vector<Core::ReferencedObject*> found;
    depot->collectReferences(found);
    const auto has = [&found](const Core::ReferencedObject* object) {
        return std::count(found.begin(), found.end(), object);
    };
    World& world = static_cast<World&>(*depot->things[0]);
    EXPECT_EQ(has(depot->town.get()), 1);                    // the harbour part
    EXPECT_EQ(has(world.capital.get()), 1);                  // the note met twice, visited once
    EXPECT_EQ(has(depot->keeper.get()), 2);                  // a thing and the kept member
    EXPECT_EQ(has(depot.get()), 1);                          // itself among its things
    EXPECT_EQ(found.size(), 6u);
    Database::takeApart(depot.get());
}

TEST_F(FieldListTest, TeardownLeavesOutsideRecordsAsTheyAre)
{
    auto outside = Core::makeRef<Link>();
    auto inner = Core::makeRef<Link>();
    outside->next = inner.get();
    Core::RefPtr<World> world = Samples::smallWorld();
    world->towns[1]->reputations[0]->town = world->towns[0];
    auto link = Core::makeRef<Link>();
    link->next = outside.get();
    world->towns.push_back(nullptr);
    Core::RefPtr<Harbour> harbour = Core::makeRef<Harbour>();
    harbour->town = world->capital;

    const Core::ReferencedObject* const kept[] = {outside.get()};
    Database::takeApart(world.get(), kept);
    EXPECT_TRUE(world->towns.empty());
    EXPECT_EQ(outside->next.get(), inner.get()); // not entered
    world.reset();
    EXPECT_EQ(RecordTest::g_live, 5); // outside, inner, link, harbour and the capital it holds
    harbour.reset();
    Database::takeApart(link.get());
    EXPECT_FALSE(link->next);
}

// Narrow texts in the zero-terminated forms, and a version byte the list states on its own.
class Label : public Database::Record<Label> {
public:
    static constexpr const char* kTypeName = "Label";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
        v.version(0);
        v.field(self.width);
        v.as(self.note, Serialization::Stored<Serialization::TerminatedText>{});
    }

    const char* name = Core::StringDatabase::instance()->intern("");
    std::uint16_t width = 0;
    std::string note;
};

TEST_F(FieldListTest, NarrowTextsInTheirZeroTerminatedForms)
{
    Serialization::TypeLibrary::instance()->registerType<Label>();
    auto label = Core::makeRef<Label>();
    label->name = Core::StringDatabase::instance()->intern("harbour");
    label->width = 0x0102;
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, label.get());
    const auto head = Bytes().u32(keyOf("Label")).u8(0).u32(0x31000001).u8(0).u32(0);
    EXPECT_EQ(bytes, Bytes(head).u8(0).u32(8).text("harbour").u8(0).u8(0).u16(0x0102).u32(1).u8(0).get());

    label->note = "quay";
    Serialization::saveObjectToBytes(bytes, label.get());
    Core::RefPtr<Label> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->name, Core::StringDatabase::instance()->intern("harbour")); // interned again
    EXPECT_EQ(loaded->width, 0x0102);
    EXPECT_EQ(loaded->note, "quay");

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* name;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"counts of 0 are empty texts", Bytes(head).u8(0).u32(0).u8(0).u16(0).u32(0).get(), "", ""},
        {"a text ends at its first 0 and never takes its last byte", Bytes(head).u8(0).u32(5).text("ab").u8(0).text("cd").u8(0).u16(0).u32(3).text("xyz").get(), "ab",
         "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<Label> read;
        ASSERT_TRUE(loadChecked(c.bytes, read).ok());
        EXPECT_STREQ(read->name, c.name);
        EXPECT_EQ(read->note, c.note);
    }

    const std::vector<std::uint8_t> longer = Bytes(head).u8(0).u32(0x7FFFFFF0).text("ab").get();
    Core::RefPtr<Label> refused;
    EXPECT_EQ(loadChecked(longer, refused).error(), LoadError::CountTooLarge);
    EXPECT_FALSE(refused);
    EXPECT_EXIT(loadGameData<Label>(longer), ::testing::ExitedWithCode(os::kFatalExitCode), "unexpected filesize");
}

// Neighbours in a chain that the game rebuilds after a load: not part of the body.
class Chained : public Database::Record<Chained> {
public:
    static constexpr const char* kTypeName = "Chained";
    static constexpr std::uint32_t kTypeVersion = 0;

    Chained() { ++live; }
    ~Chained() override { --live; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.before);
        v.unsaved(self.previous, self.next);
        v.field(self.after);
    }

    std::uint16_t before = 0;
    Core::RefPtr<Chained> previous;
    Core::RefPtr<Chained> next;
    std::uint16_t after = 0;
    static inline int live = 0;
};

TEST_F(FieldListTest, UnsavedMembersStayOutOfTheBodyButNotOutOfTheWalks)
{
    Serialization::TypeLibrary::instance()->registerType<Chained>();
    auto first = Core::makeRef<Chained>();
    auto second = Core::makeRef<Chained>();
    first->before = 0x0102;
    first->after = 0x0304;
    first->next = second.get();
    second->previous = first.get();
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, first.get());
    EXPECT_EQ(bytes, Bytes().u32(keyOf("Chained")).u8(0).u32(0x31000001).u8(0).u32(0).u16(0x0102).u16(0x0304).get());

    Core::RefPtr<Chained> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->after, 0x0304);
    EXPECT_FALSE(loaded->next);
    loaded.reset();

    std::vector<Core::ReferencedObject*> found;
    first->collectReferences(found);
    EXPECT_EQ(found, (std::vector<Core::ReferencedObject*>{second.get()}));
    second->dropReferences();
    EXPECT_FALSE(second->previous);

    // A cycle through the neighbours is taken apart like any other.
    second->previous = first.get();
    second.reset();
    Database::takeApart(first.get());
    EXPECT_FALSE(first->next);
    first.reset();
    EXPECT_EQ(Chained::live, 0);
}

// Short-form texts: a count below 2 stores no bytes and reads as no text at all.
class Pennant : public Database::Record<Pennant> {
public:
    static constexpr const char* kTypeName = "Pennant";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.as(self.asset, Serialization::Stored<Serialization::ShortText>{});
        v.as(self.colours, Serialization::Stored<Serialization::ShortText>{});
    }

    std::string asset = "invalid";
    std::vector<std::string> colours;
};

TEST_F(FieldListTest, ShortFormTextsStoreNoBytesForAnEmptyTextAndReadItAsNone)
{
    Serialization::TypeLibrary::instance()->registerType<Pennant>();
    auto pennant = Core::makeRef<Pennant>();
    pennant->asset = "";
    pennant->colours = {"red", ""};
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, pennant.get());
    const auto head = Bytes().u32(keyOf("Pennant")).u8(0).u32(0x31000001).u8(0).u32(0);
    EXPECT_EQ(bytes, Bytes(head).u8(0).u32(1).u8(0).u32(2).u8(0).u32(4).text("red").u8(0).u8(0).u32(1).get());

    Core::RefPtr<Pennant> loaded;
    ASSERT_TRUE(loadChecked(bytes, loaded).ok());
    EXPECT_EQ(loaded->asset, "invalid") << "the element's own value stays";
    EXPECT_EQ(loaded->colours, (std::vector<std::string>{"red", ""}));

    const std::vector<std::uint8_t> zero = Bytes(head).u8(0).u32(0).u8(0).u32(0).get();
    loaded.reset();
    ASSERT_TRUE(loadChecked(zero, loaded).ok());
    EXPECT_EQ(loaded->asset, "invalid");
    EXPECT_TRUE(loaded->colours.empty());

    // Bytes that begin with the 0 are the empty text as well: the element keeps its value, and
    // what was read saves as the bytes it read back from.
    const std::vector<std::uint8_t> leadingZero = Bytes(head).u8(0).u32(3).raw({0, 'x', 0}).u8(0).u32(0).get();
    loaded.reset();
    ASSERT_TRUE(loadChecked(leadingZero, loaded).ok());
    EXPECT_EQ(loaded->asset, "invalid");
    std::vector<std::uint8_t> again;
    Serialization::saveObjectToBytes(again, loaded.get());
    Core::RefPtr<Pennant> reloaded;
    ASSERT_TRUE(loadChecked(again, reloaded).ok());
    std::vector<std::uint8_t> twice;
    Serialization::saveObjectToBytes(twice, reloaded.get());
    EXPECT_EQ(twice, again);

    for (const std::vector<std::uint8_t>& damaged :
         {Bytes(head).u8(0).u32(0x7FFFFFF0).text("ab").get(), Bytes(head).u8(0).u32(1).u8(0).u32(0x40000000).get()}) {
        Core::RefPtr<Pennant> refused;
        EXPECT_FALSE(loadChecked(damaged, refused).ok());
        EXPECT_FALSE(refused);
    }
}

} // namespace
