// The walkers of action field lists: one list gives the bytes, the reading of own and peers'
// streams, the records an action holds and its readable form; and the table of the shared
// actions that every receive queue is made from.
#include "shared/DbAction/ActionFields.h"

#include "database/Teardown.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionTable.h"
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/SharedActions.h"
#include "shared/Sync/Translation.h"
#include "support/SampleRecords.h"

#include "SampleFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes 3 bytes in a stream, x in two with the low one first and then y: {0x100, 2} becomes 0, 1,
// 2.
struct Cell {
    std::uint16_t x = 0;
    std::int8_t y = 0;

    // Self is left open so that one list can serve a constant cell being written and a changeable
    // one being read.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.x, self.y);
    }
    // Lets the tests compare whole cell lists after a round trip.
    bool operator==(const Cell&) const = default;
};

enum class Mood : std::uint8_t { Calm = 0, Angry = 7 };

// Every form once, in a fixed order (the number is borrowed from the table).
class Probe : public Shared::FieldAction<Probe> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::GameActivity;
    static constexpr bool kExecuteAtOnce = true;

    // The order of these calls is the order in the stream. The handwritten bytes and the offsets
    // used by the damage tests depend on it, so a field added or moved here means recounting both.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.world);
        v.id(self.town);
        v.createdOrNone(self.made);
        v.field(self.small, self.wide, self.flag, self.mood, self.ratio, self.name);
        // The template argument is the type in the stream, not the member's. Only the low byte
        // survives, so 0x1FF is written as 0xFF and read back as 255.
        v.template as<std::uint8_t>(self.narrowed);
        v.strictBool(self.onlyOne);
        v.zeroByte();
        // The template argument sets the width of the count: four bytes here, one byte for the
        // references that follow.
        v.template list<std::int32_t>(self.cells);
        v.template refs<std::uint8_t>(self.towns);
        // A narrow string has no count and ends at its zero byte, while the wide name above starts
        // with a count that includes its terminator, 3 for "Ab".
        v.field(self.text);
    }

    void execute(Shared::ActionContext&) override {}

    Core::RefPtr<Samples::World> world;
    Core::RefPtr<Samples::Town> town;
    Core::RefPtr<Samples::Town> made;
    std::uint16_t small = 0;
    std::int32_t wide = 0;
    bool flag = false;
    Mood mood = Mood::Calm;
    float ratio = 0;
    Core::WideString name;
    std::uint32_t narrowed = 0;
    bool onlyOne = false;
    std::vector<Cell> cells;
    std::vector<Core::RefPtr<Samples::Town>> towns;
    std::string text;
};

Core::WideString wide(const char* text)
{
    Core::WideString s;
    s.assignUtf8(text);
    return s;
}

class ActionFieldsTest : public SharedTest::SampleFixture {
protected:
    // Both tables give the same ids to the same objects, so a record read back can be compared by
    // address. The other town is left out of both: it is the record the action creates, and it
    // gets the next id, 3.
    void SetUp() override
    {
        SampleFixture::SetUp();
        world = Core::makeRef<Samples::World>();
        town = Core::makeRef<Samples::Town>();
        other = Core::makeRef<Samples::Town>();
        serverIds.add(1, *world);
        serverIds.add(2, *town);
        clientIds.add(1, *world);
        clientIds.add(2, *town);
    }
    void TearDown() override
    {
        serverIds.clear();
        // Holds every record of the client table, including those a read has created, so that they
        // outlive the clearing of the table and can be taken apart afterwards.
        std::vector<Core::RefPtr<Database::Data>> created;
        clientIds.forEachRecord([&](std::uint32_t, Database::Data& record) { created.emplace_back(&record); });
        clientIds.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
        // The references have to go before the base fixture is torn down, as do the three members
        // below.
        created.clear();
        world.reset();
        town.reset();
        other.reset();
        SampleFixture::TearDown();
    }

    Core::RefPtr<Probe> filled()
    {
        auto probe = Core::makeRef<Probe>();
        probe->world = world;
        probe->town = town;
        probe->made = other;
        probe->small = 0x0102;
        probe->wide = -2;
        probe->flag = true;
        probe->mood = Mood::Angry;
        probe->ratio = 1.5f;
        probe->name = wide("Ab");
        probe->narrowed = 0x1FF; // travels as its low byte
        probe->onlyOne = true;
        probe->cells = {{3, -1}, {0x100, 2}};
        probe->towns = {town, nullptr};
        probe->text = "hi";
        return probe;
    }

    // Writing is not free of side effects: the record the action creates is entered in serverIds
    // on the way.
    Bytes written(const Shared::Sv2ClAction& action)
    {
        Bytes bytes;
        Shared::ActionWriter out(bytes);
        action.write(serverIds, out);
        return bytes;
    }

    Core::RefPtr<Samples::World> world;
    Core::RefPtr<Samples::Town> town;
    Core::RefPtr<Samples::Town> other;
    Shared::Translation serverIds;
    Shared::Translation clientIds;
};

// The bytes of the probe above, written out by hand.
const Bytes kProbeBytes{
    1, 0, 0, 0,             // ref world
    2, 0, 0, 0,             // id town
    3, 0, 0, 0,             // new: the next id
    2, 1,                   // u16
    0xFE, 0xFF, 0xFF, 0xFF, // s32 -2
    1,                      // bool
    7,                      // enumeration in its u8
    0, 0, 0xC0, 0x3F,       // f32 1.5
    3, 0, 0, 0, 'A', 0, 'b', 0, 0, 0, // wstr with its terminating zero
    0xFF,                   // u32 carried as u8
    1,                      // bool that only 1 makes true
    0,                      // zero byte
    2, 0, 0, 0, 3, 0, 0xFF, 0, 1, 2, // s32 count, two cells
    2, 2, 0, 0, 0, 0, 0, 0, 0,       // u8 count, ref town, none
    'h', 'i', 0,            // cstr
};

TEST_F(ActionFieldsTest, OneListWritesEveryFormInOrder)
{
    // The comparison covers all 59 bytes, so a missing, additional or misplaced field shows up at
    // once.
    EXPECT_EQ(written(*filled()), kProbeBytes);
    EXPECT_EQ(serverIds.find(3), other.get()) << "the writer maps the record it creates";
}

TEST_F(ActionFieldsTest, OneListReadsOwnStreamsBackAndCollectsAndDescribesTheSameFields)
{
    const auto sent = filled();
    Shared::ActionReader in(kProbeBytes, Serialization::ReadMode::Fatal);
    auto probe = Core::makeRef<Probe>();
    probe->read(clientIds, in);
    EXPECT_FALSE(in.failed());
    // Nothing may be left over; a reader that stopped short could still have filled every field
    // checked below.
    EXPECT_EQ(in.remaining(), 0u);

    EXPECT_EQ(probe->world, world);
    EXPECT_EQ(probe->town, town);
    ASSERT_TRUE(probe->made);
    EXPECT_EQ(clientIds.find(3), probe->made.get()) << "a fresh record entered under its id";
    EXPECT_EQ(probe->narrowed, 0xFFu);
    EXPECT_EQ(probe->cells, sent->cells);
    EXPECT_EQ(probe->text, "hi");
    EXPECT_EQ(probe->towns.size(), 2u);
    EXPECT_EQ(probe->towns[1], nullptr);

    // References are collected in list order, the town twice because two fields hold it, and the
    // empty entry of the list is passed over.
    std::vector<Database::Data*> held;
    probe->collectReferences(held);
    EXPECT_EQ(held, (std::vector<Database::Data*>{world.get(), town.get(), probe->made.get(), town.get()}));

    EXPECT_EQ(probe->describe(),
              "ref #1, id #2, new #3, u16 258, s32 -2, bool 1, u8 7, f32 1.5, wstr \"Ab\", u8 255, bool 1, zero, "
              "count 2, u16 3, s8 -1, u16 256, s8 2, count 2, ref #2, ref #0, cstr \"hi\"");
    EXPECT_TRUE(probe->executeAtOnce());
}

TEST_F(ActionFieldsTest, OnlyOneMakesAStrictBoolTrue)
{
    Bytes bytes = kProbeBytes;
    // Counting from the start: three ids take 12 bytes, the u16 2 and the s32 4, so the plain bool
    // is at 18. The strict one is at 35, behind the narrowed byte.
    bytes[18] = 2; // bool
    bytes[35] = 2; // strict bool
    Shared::ActionReader in(bytes, Serialization::ReadMode::Fatal);
    auto probe = Core::makeRef<Probe>();
    probe->read(clientIds, in);
    EXPECT_TRUE(probe->flag);
    EXPECT_FALSE(probe->onlyOne);
}

// A peer's stream is refused at the first damage, with nothing of it kept.
TEST_F(ActionFieldsTest, APeersDamagedStreamIsRefusedWhole)
{
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes; // replace from `at`
        Shared::ActionStreamError error;
    };
    // The offsets count within kProbeBytes. Id 2 is taken by the town, and it is also no World. At
    // 37 the large count claims 255 cells with 18 bytes left, and at 47 the count claims 200
    // references with 11 left.
    const std::vector<Case> cases{
        {"new id already in use", 8, {2, 0, 0, 0}, Shared::ActionStreamError::IdInUse},
        {"negative count", 37, {0xFF, 0xFF, 0xFF, 0xFF}, Shared::ActionStreamError::CountTooLarge},
        {"count beyond the bytes left", 37, {0xFF, 0, 0, 0}, Shared::ActionStreamError::CountTooLarge},
        {"reference count beyond the bytes left", 47, {200}, Shared::ActionStreamError::CountTooLarge},
        {"reference to a record of another class", 0, {2, 0, 0, 0}, Shared::ActionStreamError::WrongClass},
    };
    for (const Case& c : cases) {
        // A queue reads the action's type number first, so the damaged bytes go in one place later
        // than the offset in the table says.
        Bytes bytes{static_cast<std::uint8_t>(Probe::kType)};
        bytes.insert(bytes.end(), kProbeBytes.begin(), kProbeBytes.end());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + 1 + static_cast<std::ptrdiff_t>(c.at));
        Shared::TableReceiveQueue<Shared::ActionTable<Shared::Sv2ClActionType, Shared::ActionRow<Probe>>> queue;
        const Shared::ActionStreamResult result = queue.deserializePeer(bytes, clientIds);
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_TRUE(queue.empty()) << c.what;
        // In the count cases the damage comes after the new record at offset 8 has been read. Two
        // entries therefore mean that its id was taken out again.
        EXPECT_EQ(clientIds.size(), 2u) << c.what;
    }
    // Tries every incomplete length, from the type number alone up to all but the final zero of
    // the text. The full length is left out because it is valid.
    for (std::size_t cut = 0; cut < kProbeBytes.size(); ++cut) {
        Bytes bytes{static_cast<std::uint8_t>(Probe::kType)};
        bytes.insert(bytes.end(), kProbeBytes.begin(), kProbeBytes.begin() + static_cast<std::ptrdiff_t>(cut));
        Shared::TableReceiveQueue<Shared::ActionTable<Shared::Sv2ClActionType, Shared::ActionRow<Probe>>> queue;
        EXPECT_FALSE(queue.deserializePeer(bytes, clientIds).ok()) << cut;
        EXPECT_EQ(clientIds.size(), 2u) << cut;
    }
}

TEST(ActionTableTest, EveryRowCreatesItsClassUnderItsNumber)
{
    using Table = Shared::SharedSv2ClActions;
    std::size_t rows = 0;
    Table::forEach([&]<class Row>() {
        ++rows;
        // The created action comes with a reference of its own, and adopt takes that over without
        // counting another.
        Core::RefPtr<Shared::Sv2ClAction> action = Core::RefPtr<Shared::Sv2ClAction>::adopt(Table::create(Row::kNumber));
        // A failed assertion leaves only this lambda call, so the remaining rows are still
        // visited, and the row was already counted above.
        ASSERT_TRUE(action) << Row::kNumber;
        EXPECT_EQ(typeid(*action), typeid(typename Row::Class)) << Row::kNumber;
        EXPECT_EQ(action->typeByte(), Row::kNumber);
        EXPECT_EQ(action->executeAtOnce(), Table::executesAtOnce(Row::kNumber)) << Row::kNumber;
        EXPECT_TRUE(Table::peerMaySend(Row::kNumber));
    });
    EXPECT_EQ(rows, Table::kRows);
    // Goes through every value a type byte can have, so numbers without a row are checked as well:
    // create has to return null exactly for these.
    for (std::uint32_t number = 0; number < 256; ++number) {
        Core::RefPtr<Shared::Sv2ClAction> action = Core::RefPtr<Shared::Sv2ClAction>::adopt(Table::create(number));
        EXPECT_EQ(action != nullptr, Table::has(number)) << number;
    }
}

TEST(ActionTableTest, AnExtendedTableAddsRowsAndLocalOnlyNumbersAreRefusedFromPeers)
{
    using Requests = Shared::SharedCl2SvActions;
    const auto cheat = static_cast<std::uint32_t>(Shared::Cl2SvActionType::Cheat);
    EXPECT_FALSE(Requests::peerMaySend(cheat));
    EXPECT_FALSE(Requests::has(cheat));
    EXPECT_TRUE(Requests::peerMaySend(0));

    using Extended = Shared::SharedSv2ClActions::Extended<Shared::LocalOnlyNumber<Shared::Sv2ClActionType{200}>>;
    // A number reserved for local use counts as a row although a peer may not send it.
    EXPECT_EQ(Extended::kRows, Shared::SharedSv2ClActions::kRows + 1);
    EXPECT_FALSE(Extended::peerMaySend(200));

    Shared::TableReceiveQueue<Requests> queue;
    Shared::Translation ids;
    // The type number alone is enough, as the queue has to refuse it before it reads any fields.
    const Bytes stream{static_cast<std::uint8_t>(cheat)};
    const Shared::ActionStreamResult result = queue.deserializePeer(stream, ids);
    EXPECT_EQ(result.error(), Shared::ActionStreamError::UnknownType);
}

} // namespace
