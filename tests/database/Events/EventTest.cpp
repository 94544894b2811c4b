// The game events: kinds and defaults, the event head and each class's own part of the body,
// older layouts, the fixed arrays' bounds, the release of held records, and the expedition's
// operations.
#include "database/EventSamples.h"
#include "database/Holder.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Teardown.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Database;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

// Stands where a reference would otherwise begin with its class key, so a null reference ends
// after these four bytes, with no version, object number or body.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

std::uint32_t keyOf(const char* name) { return Serialization::TypeLibrary::keyOf(name); }

// The reference form of a record that holds no other (without the version byte of a member),
// as the archive's object `object`: with its body only where the archive meets it first.
std::vector<std::uint8_t> referenceForm(const Core::ReferencedObject& record, std::uint32_t object, bool first)
{
    std::vector<std::uint8_t> form;
    // Saved by itself, the record is the first object of its own archive and gets that archive's
    // first number, which is wrong for a record nested in an event.
    Serialization::saveObjectToBytes(form, &record);
    Bytes number;
    number.u32(object);
    // Bytes 0 to 3 are the key, byte 4 the version and bytes 5 to 8 the object number. For
    // 0x31000002 the bytes 02 00 00 31 are put in, lowest first. A record with held records would
    // need their numbers moved as well, hence the limit to records without any.
    std::copy(number.get().begin(), number.get().end(), form.begin() + 5);
    if (!first) {
        form.resize(9); // key, version, object
    }
    return form;
}

// Writes the member's version byte and then the whole record. The caller passes the number the
// archive would give at this point: the event is 0x31000001, so the first record it holds is
// 0x31000002.
Bytes& firstReference(Bytes& b, const Core::ReferencedObject& record, std::uint32_t object)
{
    return b.u8(0).append(referenceForm(record, object, true));
}

// Five bytes: the member's version byte and the null mark. It uses up no object number, so a
// record that follows still gets the next free one.
Bytes& nullReference(Bytes& b) { return b.u8(0).u32(kNull); }

// Reference form of the event and its head.
Bytes head(const char* name, std::uint8_t version, std::uint32_t id, std::uint32_t kind, std::uint32_t due)
{
    Bytes b;
    // Nine bytes of reference form. The event is the object being saved, so it has the archive's
    // first number.
    b.u32(keyOf(name)).u8(version).u32(0x31000001);
    // Two version bytes and three 32-bit values make the 14 bytes of the head. The part of the
    // concrete class therefore starts at offset 23, on which the fixed offsets in the tests below
    // rely.
    b.u8(0).u8(0).u32(id).u32(kind).u32(due);
    return b;
}

// The counterpart of a sample without any filling: make returns the event just as its constructor
// left it.
struct Fresh {
    const char* name;
    std::uint32_t kind;
    std::function<Core::RefPtr<Event>()> make;
};

template <class... E>
std::vector<Fresh> freshEvents()
{
    // The pack expands to one entry per class, in the order of the template arguments, with name
    // and kind read from the class itself.
    return {{E::kTypeName, E::kKind, [] { return Core::RefPtr<Event>(Core::makeRef<E>().get()); }}...};
}

std::vector<Fresh> everyEventClass()
{
    // Written out by hand, so a new event class has to be added here, and the expected number and
    // highest kind in the first test have to grow with it.
    return freshEvents<EventTownStatus, EventTownElection, EventTownUpgrade, EventTownStoreKeeper, EventTownPetition,
                       EventTownPoorRelief, EventHideoutRaid, EventWorldElection, EventWorldImport, EventWorldWeather,
                       EventWorldPirateClanRespawn, EventWorldBunteKuh, EventWorldShipCreation, EventWorldExpedition,
                       EventWorldDiscovery, EventWorldResearch, EventWorldEldermanEvent, EventMissionTimer,
                       EventMissionIdle, EventTownFire, EventTownMenace, EventWorldTrekAttack>();
}

class EventTest : public RecordTest::DatabaseFixture {
protected:
    // A failed load is reported with its reason and offset but does not stop the test, so callers
    // assert the pointer before they use it. T may be the base class Event: the concrete class is
    // chosen by the key in the bytes.
    template <class T>
    static Core::RefPtr<T> loadChecked(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> loaded;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return loaded;
    }

    // For bytes that the checked load must turn down. It also requires that no half-read object is
    // handed out, and leaves the comparison of the error to the caller.
    template <class T>
    static LoadError refusal(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> loaded;
        const LoadError error =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).error();
        EXPECT_FALSE(loaded);
        return error;
    }

    // Takes apart what a test built, so that nothing holds itself.
    static void release(Event& event) { Database::takeApart(&event); }
};

TEST_F(EventTest, NewEventsAreUnscheduledWithTheKindOfTheirClass)
{
    std::set<std::uint32_t> kinds;
    for (const Fresh& fresh : everyEventClass()) {
        SCOPED_TRACE(fresh.name);
        Core::RefPtr<Event> event = fresh.make();
        EXPECT_EQ(event->kind(), fresh.kind);
        EXPECT_EQ(event->dueTime(), Event::kNotScheduled);
        EXPECT_EQ(event->changeBits(), 0u);
        // typeid sees the concrete class behind the base pointer, so this fails for a class that
        // is missing from the library or entered under another name.
        EXPECT_EQ(Serialization::TypeLibrary::instance()->keyFor(typeid(*event)), keyOf(fresh.name)) << "registered";
        kinds.insert(fresh.kind);
    }
    // Twenty-two different whole numbers with 1 as the lowest and 22 as the highest can only be 1
    // to 22, so these three checks together rule out a kind that is shared or skipped.
    EXPECT_EQ(kinds.size(), 22u);
    EXPECT_EQ(*kinds.begin(), 1u);
    EXPECT_EQ(*kinds.rbegin(), 22u);

    auto idle = Core::makeRef<EventMissionIdle>();
    EXPECT_EQ(idle->missionKindKey, EventMissionIdle::kNone);
    // Both fields start at a mark for "none" and not at 0, because 0 can be a real value.
    EXPECT_EQ(idle->missionValue, EventMissionIdle::kNone);
    auto raid = Core::makeRef<EventHideoutRaid>();
    EXPECT_EQ(raid->valueA, -1);
    EXPECT_EQ(raid->valueB, -1);
    EXPECT_FALSE(raid->convoy || raid->secondRecord || raid->thirdRecord || raid->fourthRecord);
    auto expedition = Core::makeRef<EventWorldExpedition>();
    EXPECT_EQ(expedition->position(), SeaMapCell{});
    // The size counts the terminating 0, so even a name without letters has size 1.
    EXPECT_EQ(expedition->convoyName().size(), 1) << "the empty text: one 0";
    EXPECT_EQ(expedition->stage(), EventWorldExpedition::kStarted);
    EXPECT_EQ(Core::makeRef<EventTownElection>()->candidates[3], EventTownElection::Candidate{});
}

TEST_F(EventTest, EveryBodyBeginsWithTheFourteenByteHeadAndALoadTakesTheStoredKind)
{
    for (const EventSamples::Sample& sample : EventSamples::samples()) {
        SCOPED_TRACE(sample.name);
        Core::RefPtr<Event> event = sample.make();
        std::vector<std::uint8_t> bytes = save(*event);
        // Layout version 0 is passed for every class, although some write a higher one. That does
        // no harm, because the comparison below starts at byte 9, after the version.
        const Bytes expected = head(sample.name, 0, event->id(), sample.kind, event->dueTime());
        // Stops here if the save is too short, since the ranges below would otherwise run past its
        // end.
        ASSERT_GE(bytes.size(), 23u);
        // Key, version, reference; then the head: two version bytes, id, kind, due time.
        EXPECT_EQ(hex({bytes.begin() + 9, bytes.begin() + 23}), hex({expected.get().begin() + 9, expected.get().end()}));

        // Nine bytes of reference form, two version bytes and four bytes of id put the lowest byte
        // of the kind at offset 15. The higher bytes are 0 for kinds up to 22, so the stored kind
        // becomes 0x33, which belongs to none of the classes.
        bytes[9 + 6] = 0x33;
        // Still succeeds, because the class is found by its key. The kind is plain data that
        // replaces the one set by the constructor.
        Core::RefPtr<Event> loaded = loadChecked<Event>(bytes);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->kind(), 0x33u);
        EXPECT_EQ(loaded->dueTime(), event->dueTime());
        EXPECT_EQ(loaded->id(), event->id());
        // The altered kind has to survive a second save too, so writing must use the loaded value
        // and not the constant of the class.
        EXPECT_EQ(save(*loaded), bytes);
        release(*loaded);
        release(*event);
    }
}

TEST_F(EventTest, EachClassWritesItsOwnFieldsInTheirOrder)
{
    struct Case {
        const char* name;
        std::uint8_t version;
        std::uint32_t kind;
        std::function<Core::RefPtr<Event>()> make;
        // Appends the bytes expected after the head. It is given the event because the expected
        // form of a held record is made from that very record.
        std::function<void(Bytes&, const Event&)> own;
    };
    const std::vector<Case> cases = {
        {"EventTownStatus", 0, 1,
         [] {
             auto e = Core::makeRef<EventTownStatus>();
             e->setBits = 2;
             e->clearBits = 4;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u32(2).u32(4); }},
        {"EventTownElection", 0, 2,
         [] {
             auto e = Core::makeRef<EventTownElection>();
             e->candidates = {{{1, 2, 7}, {3, 4, 7}, {5, 6, 7}, {8, 9, 7}}};
             e->candidateBytes = {10, 11, 12, 13};
             e->mayorId = 3;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) {
             // The number of entries, then for each candidate a version byte and its three bytes.
             // Every byte but the repeated 7 is different, so swapped fields would show.
             b.u32(4).u8(0).raw({1, 2, 7}).u8(0).raw({3, 4, 7}).u8(0).raw({5, 6, 7}).u8(0).raw({8, 9, 7});
             // Plain bytes carry a count but no version byte for each entry. The mayor's id closes
             // the body.
             b.u32(4).raw({10, 11, 12, 13}).u8(3);
         }},
        {"EventTownUpgrade", 0, 3, [] { return Core::RefPtr<Event>(Core::makeRef<EventTownUpgrade>().get()); },
         [](Bytes&, const Event&) {}},
        {"EventTownStoreKeeper", 0, 4,
         [] {
             auto e = Core::makeRef<EventTownStoreKeeper>();
             e->storeKeeper = EventSamples::record<StoreKeeper>(77);
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) { firstReference(b, *static_cast<const EventTownStoreKeeper&>(e).storeKeeper, 0x31000002); }},
        {"EventTownPoorRelief", 0, 6,
         [] {
             auto e = Core::makeRef<EventTownPoorRelief>();
             e->running = 1;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u8(1); }},
        {"EventHideoutRaid", 1, 7,
         [] {
             auto e = Core::makeRef<EventHideoutRaid>();
             e->convoy = EventSamples::record<Convoy>(78);
             // Refers to the convoy again through another field, to bring out the short form of a
             // record that the archive has already met.
             e->thirdRecord = e->convoy.get();
             e->raidState = 9;
             e->valueA = 300;
             e->valueC = 0x01020304;
             e->byteA = 1;
             e->lastValue = 5;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) {
             const auto& raid = static_cast<const EventHideoutRaid&>(e);
             // The four held records come first, in field order. The convoy is written in full
             // here and only as key, version and number in the third place.
             firstReference(b, *raid.convoy, 0x31000002);
             nullReference(b);
             b.u8(0).append(referenceForm(*raid.convoy, 0x31000002, false));
             nullReference(b);
             // valueB was left at its default of -1 and so appears as 0xFFFF. valueA, valueB and
             // lastValue take 16 bits, raidState and valueC take 32.
             b.u32(9).u8(0).u16(300).u16(0xFFFF).u32(0x01020304).u8(1).u16(5);
         }},
        {"EventWorldImport", 0, 9,
         [] {
             auto e = Core::makeRef<EventWorldImport>();
             e->good = 19;
             e->balance = -1000;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u32(19).u32(static_cast<std::uint32_t>(-1000)); }},
        {"EventWorldWeather", 0, 10,
         [] {
             auto e = Core::makeRef<EventWorldWeather>();
             e->value = 0xABCDEF01;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u32(0xABCDEF01); }},
        {"EventWorldBunteKuh", 0, 12,
         [] {
             auto e = Core::makeRef<EventWorldBunteKuh>();
             e->earliestStep = 2560;
             e->value = 2;
             e->secondConvoy = EventSamples::record<Convoy>(79);
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) {
             b.u32(2560).u32(2);
             // The pirate convoy was not set. As a null takes no object number, the second convoy
             // is still 0x31000002.
             nullReference(b);
             firstReference(b, *static_cast<const EventWorldBunteKuh&>(e).secondConvoy, 0x31000002);
         }},
        {"EventWorldShipCreation", 0, 13,
         [] {
             auto e = Core::makeRef<EventWorldShipCreation>();
             // Above 127, so that a field treated as a signed byte would show.
             e->traderIndex = 250;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u8(250); }},
        {"EventWorldResearch", 0, 16,
         [] {
             auto e = Core::makeRef<EventWorldResearch>();
             e->value = 6;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u8(6); }},
        {"EventWorldEldermanEvent", 0, 17,
         [] {
             auto e = Core::makeRef<EventWorldEldermanEvent>();
             e->taskKind = 13;
             e->stage = 5;
             e->valueA = 1;
             e->valueB = 2;
             e->waitingStep = 9000;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u32(13).u32(5).u32(1).u32(2).u32(9000); }},
        {"EventMissionTimer", 0, 18,
         [] {
             auto e = Core::makeRef<EventMissionTimer>();
             e->mission = EventSamples::record<Mission>(80);
             e->timerValue = 4;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) {
             firstReference(b, *static_cast<const EventMissionTimer&>(e).mission, 0x31000002);
             b.u32(4);
         }},
        {"EventMissionIdle", 0, 19, [] { return Core::RefPtr<Event>(Core::makeRef<EventMissionIdle>().get()); },
         [](Bytes& b, const Event&) { b.u32(kNull).u32(kNull); }},
        {"EventTownFire", 0, 20,
         [] {
             auto e = Core::makeRef<EventTownFire>();
             Core::RefPtr<Building> building = EventSamples::record<Building>(81);
             e->fireCounter = 1;
             e->stage = 3;
             e->lists[0] = {building};
             // Repeats the building of the first list and adds a null entry, which has to keep its
             // place in the list instead of being left out.
             e->lists[2] = {building, nullptr};
             e->endTime = 1280;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) {
             // The same building stands in lists 0 and 2, so either could serve as the source of
             // the expected bytes.
             const Building& building = *static_cast<const EventTownFire&>(e).lists[0][0];
             b.u8(1).u32(3);
             // A list has one version byte and a count. Its entries follow without a version byte
             // of their own, unlike a record held directly by a member.
             b.u8(0).u32(1).append(referenceForm(building, 0x31000002, true));
             b.u8(0).u32(0);
             // The count of 2 includes the null entry. The building was written in full in list 0,
             // so here its nine bytes of reference are enough, and the null takes four.
             b.u8(0).u32(2).append(referenceForm(building, 0x31000002, false)).u32(kNull);
             b.u8(0).u32(0);
             b.u32(1280);
         }},
        {"EventTownMenace", 0, 21,
         [] {
             auto e = Core::makeRef<EventTownMenace>();
             e->value = 70;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event&) { b.u32(70); }},
        {"EventWorldTrekAttack", 1, 22,
         [] {
             auto e = Core::makeRef<EventWorldTrekAttack>();
             e->trek = EventSamples::record<Trek>(82);
             e->value = 1;
             return Core::RefPtr<Event>(e.get());
         },
         [](Bytes& b, const Event& e) {
             firstReference(b, *static_cast<const EventWorldTrekAttack&>(e).trek, 0x31000002);
             b.u8(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Core::RefPtr<Event> event = c.make();
        // The low two bytes differ, so a wrong byte order would show.
        event->setId(0x0102);
        // Needs more than 16 bits, so a due time cut short would show.
        event->setDueTime(93440);
        Bytes expected = head(c.name, c.version, 0x0102, c.kind, 93440);
        c.own(expected, *event);
        EXPECT_EQ(hex(save(*event)), hex(expected));
        // Loads the bytes written by hand and not the saved ones, so an error made alike in saving
        // and loading cannot cancel itself out.
        Core::RefPtr<Event> loaded = loadChecked<Event>(expected);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(hex(save(*loaded)), hex(expected));
        release(*loaded);
        release(*event);
    }
}

// An expedition of the layout, with trader and convoy null and the given name.
Bytes expeditionBody(std::uint8_t version, std::u16string_view name = u"")
{
    // Id 5, kind 14 and due time 300. The layouts differ in two places below: the name comes in
    // with version 2 and the trade result with version 1.
    Bytes b = head("EventWorldExpedition", version, 5, 14, 300);
    nullReference(b);
    nullReference(b);
    if (version >= 2) {
        // The count takes in the terminating 0: "Seeadler" has 8 units and is stored with the
        // count 9, followed by nine 16-bit values.
        b.u8(0).u32(static_cast<std::uint32_t>(name.size() + 1));
        if (!name.empty()) {
            for (const char16_t unit : name) {
                b.u16(unit);
            }
            b.u16(0);
        }
    }
    // Start values, amounts and unit values, in that order. Each slot tells where it came from:
    // slot 5 of the third array holds 10 * 2 + 5 = 25.
    for (std::uint32_t array = 0; array < 3; ++array) {
        b.u32(6);
        for (std::uint32_t slot = 0; slot < 6; ++slot) {
            b.u32(10 * array + slot);
        }
    }
    // Position with its version byte, start time, value, first byte, trade byte, second byte and
    // stage. The trade byte lies between the other two, which the different values 8, 1 and 9 make
    // visible.
    b.u8(0).u16(120).u16(45).u32(7680).u16(500).u8(8).u8(1).u8(9).u8(1);
    if (version >= 1) {
        b.u32(777);
    }
    return b;
}

TEST_F(EventTest, OlderLayoutsLoadWithTheirDefaults)
{
    // Hideout raid: before layout 1 no last value.
    Bytes raid = head("EventHideoutRaid", 0, 5, 7, 300);
    // The four held records of a raid, none of them set.
    for (int i = 0; i < 4; ++i) {
        nullReference(raid);
    }
    raid.u32(2).u8(0).u16(10).u16(20).u32(30).u8(1);
    Core::RefPtr<EventHideoutRaid> loadedRaid = loadChecked<EventHideoutRaid>(raid);
    ASSERT_TRUE(loadedRaid);
    // The stored bytes end before this field, so it keeps the value from the constructor.
    EXPECT_EQ(loadedRaid->lastValue, -1);
    EXPECT_EQ(loadedRaid->valueB, 20);
    EXPECT_EQ(loadedRaid->byteA, 1);
    Bytes current = head("EventHideoutRaid", 1, 5, 7, 300);
    for (int i = 0; i < 4; ++i) {
        nullReference(current);
    }
    // A save uses the current layout whatever was loaded, so the absent value is now written out
    // as 0xFFFF.
    current.u32(2).u8(0).u16(10).u16(20).u32(30).u8(1).u16(0xFFFF);
    EXPECT_EQ(hex(save(*loadedRaid)), hex(current));

    // Trek attack: before layout 1 no value byte.
    Bytes attack = head("EventWorldTrekAttack", 0, 6, 22, 400);
    nullReference(attack);
    Core::RefPtr<EventWorldTrekAttack> loadedAttack = loadChecked<EventWorldTrekAttack>(attack);
    ASSERT_TRUE(loadedAttack);
    EXPECT_EQ(loadedAttack->value, 0);
    Bytes attackNow = head("EventWorldTrekAttack", 1, 6, 22, 400);
    // The value byte that the old layout lacks is added with its default of 0.
    nullReference(attackNow).u8(0);
    EXPECT_EQ(hex(save(*loadedAttack)), hex(attackNow));

    // Expedition: the name from layout 2, the trade result from layout 1.
    struct Case {
        std::uint8_t version;
        std::u16string_view name;
        std::uint32_t tradeResult;
    };
    // A text is tried only with version 2, as the earlier layouts have no place for one. Version 0
    // also lacks the trade result, which then has to be 0.
    for (const Case& c : std::vector<Case>{{0, u"", 0}, {1, u"", 777}, {2, u"", 777}, {2, u"Seeadler", 777}}) {
        SCOPED_TRACE(c.version);
        Core::RefPtr<EventWorldExpedition> loaded = loadChecked<EventWorldExpedition>(expeditionBody(c.version, c.name));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->convoyName().view(), c.name);
        EXPECT_EQ(loaded->tradeResult(), c.tradeResult);
        EXPECT_EQ(loaded->unitValues()[5], 25u);
        EXPECT_EQ(loaded->position(), (SeaMapCell{120, 45}));
        EXPECT_EQ(loaded->startTime(), 7680u);
        EXPECT_EQ(loaded->value(), 500);
        EXPECT_EQ(loaded->firstByte(), 8);
        EXPECT_EQ(loaded->tradeByte(), 1);
        EXPECT_EQ(loaded->secondByte(), 9);
        EXPECT_EQ(loaded->stage(), 1);
        // Whatever version was loaded, the event is saved as version 2, so that is the layout to
        // compare with.
        std::vector<std::uint8_t> now = expeditionBody(2, c.name);
        if (c.version == 0) {
            // expeditionBody ends with the trade result 777, but version 0 could not supply it.
            // The last four bytes are therefore exchanged for a 0.
            now.resize(now.size() - 4);
            Bytes tail;
            tail.u32(0);
            now.insert(now.end(), tail.get().begin(), tail.get().end());
        }
        EXPECT_EQ(hex(save(*loaded)), hex(now));
    }
    // The empty name is the count 1 and no units.
    const Bytes empty = expeditionBody(2);
    // The name starts at offset 33: 23 bytes up to the end of the head and 5 for each of the two
    // null references. The five bytes are the version byte and the count.
    EXPECT_EQ(hex({empty.get().begin() + 33, empty.get().begin() + 38}), "00 01 00 00 00");
}

TEST_F(EventTest, FixedArraysTakeAtMostTheirLength)
{
    // Builds an election with freely chosen counts and as many entries as they announce, so the
    // bytes agree with themselves even when a count is too high for the array.
    auto election = [](std::uint32_t candidates, std::uint32_t bytes) {
        Bytes b = head("EventTownElection", 0, 7, 2, 93440);
        b.u32(candidates);
        for (std::uint8_t i = 0; i < candidates; ++i) {
            // Candidate 2, for example, becomes {2, 12, 3}.
            b.u8(0).u8(i).u8(static_cast<std::uint8_t>(i + 10)).u8(3);
        }
        b.u32(bytes);
        for (std::uint8_t i = 0; i < bytes; ++i) {
            b.u8(static_cast<std::uint8_t>(20 + i));
        }
        // The return type is deduced as a value, so the caller gets a copy and not a reference to
        // the local b.
        return b.u8(2);
    };

    Core::RefPtr<EventTownElection> fewer = loadChecked<EventTownElection>(election(3, 2));
    ASSERT_TRUE(fewer);
    EXPECT_EQ(fewer->candidates[2], (EventTownElection::Candidate{2, 12, 3}));
    EXPECT_EQ(fewer->candidates[3], EventTownElection::Candidate{}) << "the rest keep their defaults";
    // Two bytes were stored, and the other two stay 0.
    EXPECT_EQ(fewer->candidateBytes, (std::array<std::uint8_t, 4>{20, 21, 0, 0}));
    EXPECT_EQ(fewer->mayorId, 2);

    // One entry too many in the first array, then in the second. The checked load refuses the
    // whole event and does not shorten the array.
    EXPECT_EQ(refusal<EventTownElection>(election(5, 4)), LoadError::Malformed);
    EXPECT_EQ(refusal<EventTownElection>(election(4, 5)), LoadError::Malformed);
    std::vector<std::uint8_t> longer = expeditionBody(2).get();
    // The name ends at offset 38 when it is empty, so this is the lowest byte of the first array's
    // count, which was 6.
    longer[38] = 7; // the start values claim seven slots
    EXPECT_EQ(refusal<EventWorldExpedition>(longer), LoadError::Malformed);

    // The game's own data has the surplus read and dropped: the stream stays aligned.
    const Bytes surplus = election(5, 4);
    Core::RefPtr<EventTownElection> game;
    // The unchecked load is given the same kind of bytes that the checked one has just refused.
    Serialization::loadObjectFromBytes(surplus.get().data(), static_cast<int>(surplus.size()), game);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->candidates[3], (EventTownElection::Candidate{3, 13, 3}));
    EXPECT_EQ(game->candidateBytes, (std::array<std::uint8_t, 4>{20, 21, 22, 23}));
    // The last field proves the alignment. Had the fifth candidate byte been left unread, the
    // mayor's id would be 20 + 4 = 24.
    EXPECT_EQ(game->mayorId, 2);
}

TEST_F(EventTest, ReleasingHeldRecordsLeavesOnlyTheFiresLists)
{
    for (const EventSamples::Sample& sample : EventSamples::samples()) {
        SCOPED_TRACE(sample.name);
        Core::RefPtr<Event> event = sample.make();
        std::vector<Core::ReferencedObject*> before;
        event->collectReferences(before);
        // Takes a reference to each record before the event lets go. Without it the release could
        // destroy them, and the pointers used at the end of the loop would dangle.
        const std::vector<Core::RefPtr<Core::ReferencedObject>> held(before.begin(), before.end());
        event->releaseHeldRecords();
        std::vector<Core::ReferencedObject*> after;
        event->collectReferences(after);
        if (sample.kind == EventTownFire::kKind) {
            EXPECT_EQ(after, before);
            // One building in list 1, two in list 2 and one in list 3. The burning building stands
            // in two lists and is counted twice.
            EXPECT_EQ(after.size(), 4u);
            // releaseHeldRecords leaves the lists of a fire alone, so it takes this stronger call
            // to empty them.
            event->dropReferences(Data::Drop::Everything);
            after.clear();
            event->collectReferences(after);
        }
        EXPECT_TRUE(after.empty());
        EXPECT_EQ(event->kind(), sample.kind);
        // Letting go of the records must not disturb the schedule: kind and due time are what the
        // sample set.
        EXPECT_EQ(event->dueTime(), 1000 + event->id());
        for (const Core::RefPtr<Core::ReferencedObject>& record : held) {
            // A record that was collected twice, like the burning building, comes past here twice.
            Database::takeApart(record.get());
        }
    }

    auto keeper = Core::makeRef<EventTownStoreKeeper>();
    keeper->storeKeeper = EventSamples::record<StoreKeeper>(1);
    // Looks at the field itself, whereas the loop above sees just what collectReferences reports.
    keeper->releaseHeldRecords();
    EXPECT_FALSE(keeper->storeKeeper);
}

TEST_F(EventTest, StoreKeeperEventRunsDailyWhileOnlyItsTownAndScheduleHoldIt)
{
    auto town = Core::makeRef<Database::Town>();
    auto data = Core::makeRef<Database::HideoutData>();
    town->attachData(nullptr, 2, data.get());
    auto keeper = Core::makeRef<StoreKeeper>();
    auto scheduled = Core::makeRef<EventTownStoreKeeper>();
    scheduled->storeKeeper = keeper;
    scheduled->setDueTime(1000);
    // The second holder. The local pointer plays the part of the schedule's reference, so the
    // event now has the two holders it needs to go on.
    data->events.push_back(Core::RefPtr<Event>(scheduled.get()));

    scheduled->scheduleNextRun();
    // One day is 256 steps: 1000 + 256 = 1256.
    EXPECT_EQ(scheduled->dueTime(), 1256u);
    {
        // A third holder, such as a town being taken apart, ends it.
        const Core::RefPtr<Event> another(scheduled.get());
        scheduled->scheduleNextRun();
        // With three references there is no next run, which shows as a due time of 0.
        EXPECT_EQ(scheduled->dueTime(), 0u);
    }
    // Set to another value first, so the 0 expected below must come from the new call and not from
    // the one before.
    scheduled->setDueTime(2000);
    // The number of holders is right again, so the missing storekeeper alone has to end the event.
    scheduled->storeKeeper = nullptr;
    scheduled->scheduleNextRun();
    EXPECT_EQ(scheduled->dueTime(), 0u);

    // Taken out of the town's list it is held by its run-time event alone.
    scheduled->storeKeeper = keeper;
    scheduled->setDueTime(2000);
    // Leaves one holder. Together with the block above this shows that two references are
    // required, neither fewer nor more.
    data->events.clear();
    scheduled->scheduleNextRun();
    EXPECT_EQ(scheduled->dueTime(), 0u);
    town->destroyContents();
}

class ExpeditionTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_trader = Core::makeRef<Trader>();
        m_player = Core::makeRef<PlayerData>();
        // Slot 0 and slot 3 have a text, slot 2 is set but empty and slot 1 is left unset. The
        // name test goes through these cases.
        m_player->setCustomName(0, u"Seeadler");
        m_player->setCustomName(2, u"");
        m_player->setCustomName(3, u"Kogge");
        m_trader->playerData = m_player;
        m_convoy = Core::makeRef<Convoy>();
    }

    TestSupport::RuleValuesDouble m_rules;
    Core::RefPtr<Trader> m_trader;
    Core::RefPtr<PlayerData> m_player;
    Core::RefPtr<Convoy> m_convoy;
};

TEST_F(ExpeditionTest, StartHoldsTraderAndConvoyAndClearsWhatTheTradeFills)
{
    auto expedition = Core::makeRef<EventWorldExpedition>();
    expedition->start(m_trader.get(), m_convoy.get(), {1, 2}, {7, 8, 9}, 100, 5, 6, 7);
    // Fills the trade fields with values other than 0, so that the second start has something to
    // clear.
    expedition->recordTrade({1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 3, 4);
    auto other = Core::makeRef<Trader>();
    expedition->start(other.get(), nullptr, {10, 20}, {1, 2, 3}, 256, 500, 8, 9);
    EXPECT_EQ(expedition->trader(), other.get());
    EXPECT_EQ(expedition->convoy(), nullptr);
    // The fixture's own pointer is the one reference left. The convoy is let go in the same way,
    // although null takes its place.
    EXPECT_EQ(m_trader->referenceCount(), 1u) << "the first trader is released";
    EXPECT_EQ(m_convoy->referenceCount(), 1u);
    EXPECT_EQ(expedition->position(), (SeaMapCell{10, 20}));
    // start supplies the first three slots. The other three belong to the trade and go back to 0.
    EXPECT_EQ(expedition->startValues(), (EventWorldExpedition::Values{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(expedition->amounts(), EventWorldExpedition::Values{});
    EXPECT_EQ(expedition->unitValues(), EventWorldExpedition::Values{});
    EXPECT_EQ(expedition->startTime(), 256u);
    EXPECT_EQ(expedition->value(), 500);
    EXPECT_EQ(expedition->firstByte(), 8);
    EXPECT_EQ(expedition->secondByte(), 9);
    EXPECT_EQ(expedition->tradeByte(), 0);
    EXPECT_EQ(expedition->tradeResult(), 0u);
    EXPECT_EQ(expedition->stage(), EventWorldExpedition::kStarted);
    EXPECT_EQ(expedition->changeBits(), 0u);
}

TEST_F(ExpeditionTest, ATradeIsRecordedOnce)
{
    auto expedition = Core::makeRef<EventWorldExpedition>();
    expedition->start(m_trader.get(), m_convoy.get(), {1, 2}, {7, 8, 9}, 100, 5, 6, 7);
    expedition->recordTrade({4, 5, 6}, {10, 0, 3, 7, 1, 2}, {105, 50, 10, 6, 0, 0xFFFFFFFF}, 2, 900);
    // The three values of the trade go into slots 3 to 5, behind those given at the start.
    EXPECT_EQ(expedition->startValues(), (EventWorldExpedition::Values{7, 8, 9, 4, 5, 6}));
    EXPECT_EQ(expedition->amounts(), (EventWorldExpedition::Values{10, 0, 3, 7, 1, 2}));
    // Total divided by amount, rounded down: 105 / 10 = 10, 10 / 3 = 3 and 6 / 7 = 0. An amount of
    // 0 gives 0 instead of a division by zero. The last slot shows that the division is unsigned:
    // 0xFFFFFFFF / 2 is 0x7FFFFFFF, whereas -1 / 2 would be 0.
    EXPECT_EQ(expedition->unitValues(), (EventWorldExpedition::Values{10, 0, 3, 0, 0, 0x7FFFFFFF}));
    EXPECT_EQ(expedition->tradeByte(), 2);
    EXPECT_EQ(expedition->tradeResult(), 900u);
    EXPECT_EQ(expedition->stage(), EventWorldExpedition::kTradeRecorded);

    // The stage has moved on to kTradeRecorded, so a second trade must change nothing. Every
    // argument differs from the first call, or at least in part, to make a change visible.
    expedition->recordTrade({1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 3, 4);
    EXPECT_EQ(expedition->startValues(), (EventWorldExpedition::Values{7, 8, 9, 4, 5, 6}));
    EXPECT_EQ(expedition->amounts(), (EventWorldExpedition::Values{10, 0, 3, 7, 1, 2}));
    EXPECT_EQ(expedition->tradeByte(), 2);
    EXPECT_EQ(expedition->tradeResult(), 900u);
}

TEST_F(ExpeditionTest, TheCustomNameIsCopiedOnlyFromTheTradersOwnSlotWithAText)
{
    auto stranger = Core::makeRef<Trader>();
    // Shares the player data, so the names can be found through this trader too. Just the trader
    // itself differs, and that has to be enough for a refusal.
    stranger->playerData = m_player;
    struct Case {
        const char* what;
        const Trader* owner;
        // Signed, because -1 stands for a convoy without a name slot.
        std::int16_t slot;
        std::u16string_view name;
    };
    const std::vector<Case> cases = {
        {"the trader's own slot", m_trader.get(), 3, u"Kogge"},
        {"a convoy of another trader", stranger.get(), 3, u"Seeadler"},
        {"a slot past the names", m_trader.get(), 4, u"Seeadler"},
        {"no slot", m_trader.get(), -1, u"Seeadler"},
        {"the widest slot", m_trader.get(), 0x7FFF, u"Seeadler"},
        {"an empty slot", m_trader.get(), 1, u"Seeadler"},
        {"a slot with an empty text", m_trader.get(), 2, u"Seeadler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto expedition = Core::makeRef<EventWorldExpedition>();
        expedition->start(m_trader.get(), m_convoy.get(), {}, {}, 0, 0, 0, 0);
        // Puts in a known name first. A refused copy must then leave "Seeadler" in place, which
        // tells it apart from a copy that wrote an empty text.
        expedition->copyConvoyName(m_trader.get(), 0);
        ASSERT_EQ(expedition->convoyName().view(), u"Seeadler");
        expedition->copyConvoyName(c.owner, c.slot);
        EXPECT_EQ(expedition->convoyName().view(), c.name);
        EXPECT_EQ(expedition->convoyName().size(), static_cast<int>(c.name.size() + 1)) << "with its terminating 0";
    }

    auto unstarted = Core::makeRef<EventWorldExpedition>();
    // The event's trader is null as well, so comparing owner and trader would find them equal. The
    // copy has to notice the missing trader or convoy by itself.
    unstarted->copyConvoyName(nullptr, 0);
    EXPECT_TRUE(unstarted->convoyName().view().empty()) << "no trader, no convoy";
    auto withoutConvoy = Core::makeRef<EventWorldExpedition>();
    withoutConvoy->start(m_trader.get(), nullptr, {}, {}, 0, 0, 0, 0);
    // Owner and slot are good here, so the missing convoy is the sole reason for the name to stay
    // empty.
    withoutConvoy->copyConvoyName(m_trader.get(), 0);
    EXPECT_TRUE(withoutConvoy->convoyName().view().empty());
    auto merchant = Core::makeRef<Trader>();
    auto withoutPlayer = Core::makeRef<EventWorldExpedition>();
    withoutPlayer->start(merchant.get(), m_convoy.get(), {}, {}, 0, 0, 0, 0);
    // The owner matches and a convoy is present, but without player data there are no names to
    // read.
    withoutPlayer->copyConvoyName(merchant.get(), 0);
    EXPECT_TRUE(withoutPlayer->convoyName().view().empty()) << "a trader without player data";
}

} // namespace
