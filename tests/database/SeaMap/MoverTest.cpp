// Routes and the movers that follow them: setting a route, stepping along it, turning round,
// speed and progress, and the mover form inside a record body.
#include "database/Holder.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

using Database::Mover;
using Database::Route;
using Database::SeaMapCell;
using Database::Vector2;
using TestSupport::Bytes;
using TestSupport::hex;

constexpr float kG = -0.25f; // as a sea map sets it: negated, so that steps lead to the target
constexpr float kSpeed = 12.0f; // steps of 3 cells

Core::RefPtr<Route> makeRoute(std::vector<SeaMapCell> points)
{
    auto route = Core::makeRef<Route>();
    route->points() = std::move(points);
    return route;
}

class MoverTest : public ::testing::Test {
protected:
    // The factor is static, shared by the movers of the whole process. TearDown puts the default
    // back so that tests of other fixtures, such as the form tests below, do not run with this
    // value.
    void SetUp() override { Mover::setSpeedFactor(kG); }
    void TearDown() override { Mover::setSpeedFactor(Mover::kDefaultSpeedFactor); }

    static void place(Mover& mover, SeaMapCell cell)
    {
        mover.setPosition(static_cast<float>(cell.x), static_cast<float>(cell.y), cell);
    }
};

TEST_F(MoverTest, RouteLength)
{
    // The first leg is 5 long (3 and 4 across), the second runs from y 4 to y 10 and adds 6. Fewer
    // than two points leave no leg to measure.
    EXPECT_EQ(makeRoute({{0, 0}, {3, 4}, {3, 10}})->getLength(), 11.0f);
    EXPECT_EQ(makeRoute({{7, 7}})->getLength(), 0.0f);
    EXPECT_EQ(makeRoute({})->getLength(), 0.0f);
    // 65535 squared twice is 8589672450, more than 32 bits hold, so the squares have to be summed
    // in a wider type.
    EXPECT_EQ(makeRoute({{0, 0}, {0xFFFF, 0xFFFF}})->getLength(), static_cast<float>(std::sqrt(2.0) * 65535.0));
}

TEST_F(MoverTest, RouteOfOnePointAtTheMoversCellGivesTheStandingStep)
{
    Mover mover;
    place(mover, {5, 6});
    mover.setSpeed(kSpeed);
    // The mover already stands on the sole point, so there is no direction to build a step from;
    // the fixed standing step is used instead. The loop request is dropped too, though it was
    // passed as true.
    mover.setRoute(makeRoute({{5, 6}}).get(), true);
    EXPECT_EQ(mover.step(), (Vector2{Mover::kStandStep, Mover::kStandStep}));
    EXPECT_EQ(mover.offset(), (Vector2{0, 0}));
    EXPECT_EQ(mover.flags() & Mover::kLoop, 0);
    EXPECT_EQ(mover.routeIndex(), 0);

    mover.setRoute(makeRoute({}).get(), false); // no points: stopped
    EXPECT_EQ(mover.routeIndex(), Mover::kStopped);
    EXPECT_EQ(mover.route(), nullptr);
}

TEST_F(MoverTest, StartingAwayFromTheRouteAimsAtItsFirstPoint)
{
    Mover mover;
    place(mover, {0, 0});
    mover.setSpeed(kSpeed);
    mover.setRoute(makeRoute({{0, 4}, {0, 20}}).get(), true);
    EXPECT_EQ(mover.routeIndex(), 0);
    // The offset is position minus target, (0, 0) - (0, 4). The step is that offset brought to
    // length 1, times speed and factor: (0, -1) * 12 * -0.25 = (0, 3). The negative factor is what
    // turns it towards the target.
    EXPECT_EQ(mover.offset(), (Vector2{0, -4}));
    EXPECT_EQ(mover.step(), (Vector2{0, 3}));
    EXPECT_EQ(mover.heading(), 0.0f); // towards +y
    EXPECT_EQ(mover.flags() & Mover::kLoop, 0) << "the loop flag only counts from the mover's own cell";
    EXPECT_EQ(mover.currentTarget(), (SeaMapCell{0, 4}));
}

TEST_F(MoverTest, AdvanceReachesTheEndOfARouteThatDoesNotLoop)
{
    Mover mover;
    place(mover, {0, 0});
    mover.setSpeed(kSpeed);
    mover.setRoute(makeRoute({{0, 0}, {10, 0}}).get(), false);
    EXPECT_EQ(mover.routeIndex(), 1);
    EXPECT_EQ(mover.step(), (Vector2{3, 0}));
    EXPECT_FLOAT_EQ(mover.heading(), -1.5707964f); // -atan2 of the way to go (x first)
    for (const float x : {3.0f, 6.0f, 9.0f}) {
        EXPECT_FALSE(mover.advance());
        EXPECT_EQ(mover.x(), x);
        EXPECT_EQ(mover.cell().x, static_cast<std::uint16_t>(x));
    }
    // A fourth step would land on 12, beyond the point, so the mover is put on 10 exactly and the
    // offset is cleared. With no further point and no loop, advance reports the end, and does so
    // again on the next call.
    EXPECT_TRUE(mover.advance()); // one step away: the point is reached
    EXPECT_EQ(mover.x(), 10.0f);
    EXPECT_EQ(mover.cell(), (SeaMapCell{10, 0}));
    EXPECT_EQ(mover.offset(), (Vector2{0, 0}));
    EXPECT_TRUE(mover.advance()); // still at the end

    mover.stop();
    // False here means stopped, while above it meant still under way; the route index tells the
    // two apart.
    EXPECT_FALSE(mover.advance());
    EXPECT_EQ(mover.routeIndex(), Mover::kStopped);
    EXPECT_EQ(mover.step(), (Vector2{0, 0}));
}

TEST_F(MoverTest, LoopingRouteStartsAgainAtItsFirstPoint)
{
    Mover mover;
    place(mover, {0, 0});
    mover.setSpeed(kSpeed);
    mover.setRoute(makeRoute({{0, 0}, {6, 0}}).get(), true);
    EXPECT_EQ(mover.flags() & Mover::kLoop, Mover::kLoop);
    EXPECT_FALSE(mover.advance());
    EXPECT_FALSE(mover.advance()); // on the point; arrival counts once the offset passes 0
    EXPECT_EQ(mover.x(), 6.0f);
    EXPECT_EQ(mover.routeIndex(), 1);
    // Another step would pass the point, so the mover stays on (6, 0) and takes the next target
    // instead. From 6 back to 0 the offset is +6 and the step turns to -3. A looping route gives
    // false here, where a plain one gives true.
    EXPECT_FALSE(mover.advance()); // at (6, 0): on to the first point again
    EXPECT_EQ(mover.routeIndex(), 0);
    EXPECT_EQ(mover.offset(), (Vector2{6, 0}));
    EXPECT_EQ(mover.step(), (Vector2{-3, 0}));
    EXPECT_FALSE(mover.advance());
    EXPECT_EQ(mover.x(), 3.0f);
}

TEST_F(MoverTest, SpeedRescalesTheStep)
{
    Mover mover;
    place(mover, {0, 0});
    // Without a speed the step cannot be rescaled: it stays 0, never NaN.
    mover.setSpeed(0.0f);
    EXPECT_EQ(mover.speed(), Mover::kMinimumSpeed);
    mover.setRoute(makeRoute({{0, 0}, {10, 0}}).get(), false);
    // The step was built at the least speed and is 0.01 * 0.25 = 0.0025 long. Raising the speed to
    // 12 scales it by the ratio of the speeds, 1200, to 3.
    mover.setSpeed(kSpeed);
    EXPECT_EQ(mover.step(), (Vector2{3, 0}));
    mover.setSpeed(kSpeed * 2);
    EXPECT_EQ(mover.step(), (Vector2{6, 0}));
    mover.setSpeed(0.001f);
    EXPECT_EQ(mover.speed(), 0.01f);
    mover.setSpeed(std::nanf(""));
    EXPECT_EQ(mover.speed(), 0.01f);

    Mover unset;
    place(unset, {0, 0});
    unset.setRoute(makeRoute({{0, 0}, {10, 0}}).get(), false); // speed 0: a zero step
    EXPECT_EQ(unset.step(), (Vector2{0, 0}));
    unset.setSpeed(kSpeed);
    // setSpeed scales the old step and does not rebuild it from the offset of -10, so a zero step
    // stays zero. The old speed of 0 must not be divided by: 0 times infinity is NaN.
    EXPECT_EQ(unset.step(), (Vector2{0, 0}));
    EXPECT_FALSE(std::isnan(unset.step().x));
}

TEST_F(MoverTest, ReverseRouteKeepsThePositionAndTurnsBack)
{
    Core::RefPtr<Route> there = makeRoute({{0, 0}, {10, 0}, {20, 0}});
    Core::RefPtr<Route> back = makeRoute({{20, 0}, {10, 0}, {0, 0}});
    Mover approaching;
    place(approaching, {0, 5});
    approaching.setRoute(there.get(), false);
    EXPECT_FALSE(approaching.reverseRoute(back.get())) << "not between two points yet";

    Mover mover;
    place(mover, {0, 0});
    mover.setSpeed(kSpeed);
    mover.setRoute(there.get(), false);
    // Six steps take x through 3, 6, 9, 10, 13 and 16: the fourth stops at the point on 10, and
    // the target becomes point 2.
    for (int i = 0; i < 6; ++i) {
        mover.advance();
    }
    ASSERT_EQ(mover.routeIndex(), 2);
    ASSERT_EQ(mover.x(), 16.0f);

    EXPECT_FALSE(mover.reverseRoute(makeRoute({{20, 0}, {0, 0}}).get()));            // other count
    EXPECT_FALSE(mover.reverseRoute(makeRoute({{20, 0}, {11, 0}, {0, 0}}).get()));   // not the reverse
    EXPECT_FALSE(mover.reverseRoute(nullptr));
    EXPECT_EQ(mover.route(), there.get());

    ASSERT_TRUE(mover.reverseRoute(back.get()));
    EXPECT_EQ(mover.route(), back.get());
    // The new index is the point count less the old index, 3 - 2 = 1, which is the point last left
    // behind. The position is kept, so the offset is 16 - 10 = 6 and the step changes sign.
    EXPECT_EQ(mover.routeIndex(), 1);
    EXPECT_EQ(mover.currentTarget(), (SeaMapCell{10, 0}));
    EXPECT_EQ(mover.offset(), (Vector2{6, 0})); // still at 16
    EXPECT_EQ(mover.step(), (Vector2{-3, 0}));
    EXPECT_FALSE(mover.advance());
    EXPECT_EQ(mover.x(), 13.0f);

    // Turned round while standing on the new target: no offset, so no step (and no NaN).
    Mover starting;
    place(starting, {0, 0});
    starting.setSpeed(kSpeed);
    starting.setRoute(there.get(), false);
    // Index 1 becomes 3 - 1 = 2, the last point of the way back, on which the mover already
    // stands. An offset of length 0 cannot be brought to length 1, so the step is 0, and advance
    // reports the end at once.
    ASSERT_TRUE(starting.reverseRoute(back.get()));
    EXPECT_EQ(starting.offset(), (Vector2{0, 0}));
    EXPECT_EQ(starting.step(), (Vector2{0, 0}));
    EXPECT_TRUE(starting.advance());
    EXPECT_EQ(starting.cell(), (SeaMapCell{0, 0}));
}

TEST_F(MoverTest, ProgressAlongTheRoute)
{
    Mover mover;
    place(mover, {0, 0});
    EXPECT_EQ(mover.progress().fraction, 0.0f);
    mover.setSpeed(20.0f); // steps of 5
    mover.setRoute(makeRoute({{0, 0}, {3, 4}, {3, 10}}).get(), false);
    Mover::Progress start = mover.progress();
    EXPECT_EQ(start.remaining, 11.0f);
    EXPECT_EQ(start.fraction, 0.0f);
    // One step of 5 covers the whole first leg. The second leg of 6 remains, and the fraction is
    // the travelled part, (11 - 6) / 11.
    mover.advance(); // reaches (3, 4)
    const Mover::Progress halfway = mover.progress();
    EXPECT_EQ(mover.cell(), (SeaMapCell{3, 4}));
    EXPECT_EQ(halfway.remaining, 6.0f);
    EXPECT_FLOAT_EQ(halfway.fraction, 5.0f / 11.0f);
}

class MoverFormTest : public RecordTest::DatabaseFixture {
protected:
    // Two movers of one record, for a route that both follow.
    struct Pair {
        Mover first;
        Mover second;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.first, self.second);
        }
    };
    using MoverHolder = RecordTest::Holder<Mover, "MoverHolder">;
    using PairHolder = RecordTest::Holder<Pair, "PairHolder">;

    void SetUp() override
    {
        DatabaseFixture::SetUp();
        registerHolders<MoverHolder, PairHolder>();
    }
};

TEST_F(MoverFormTest, MoverWithoutARouteTakes56Bytes)
{
    auto holder = Core::makeRef<MoverHolder>();
    Mover& mover = holder->held;
    mover.setPosition(1.5f, 2.5f, SeaMapCell{1, 2});
    mover.setHeading(0.5f);
    mover.setSpeed(12.0f);
    const std::vector<std::uint8_t> bytes = heldBytes(*holder);
    const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const Bytes expected = Bytes()
                               .u8(0).u8(0).u32(f(1.5f)).u32(f(2.5f)) // member and node version bytes, x, y
                               .u8(0).u16(1).u16(2).u32(f(0.5f))      // the cell behind its version byte, heading
                               .u32(f(12.0f))                         // speed
                               .u32(2).u32(0).u32(0)                  // step
                               .u32(2).u32(0).u32(0)                  // offset
                               .u16(0xFFFF).u16(0)                    // route index, flags
                               .u8(0).u32(0xFFFFFFFF);                // no route
    EXPECT_EQ(hex(bytes), hex(expected));
    // 10 bytes up to y, 9 for cell and heading, 4 for speed, 24 for step and offset as counted
    // pairs, 4 for index and flags, 5 for the empty route reference.
    EXPECT_EQ(bytes.size(), 56u);

    Core::RefPtr<MoverHolder> loaded = loadHeld<MoverHolder>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->held.cell(), (SeaMapCell{1, 2}));
    EXPECT_EQ(loaded->held.heading(), 0.5f);
    // The list id is not among the bytes, so a loaded mover is outside the proximity lists until
    // it is linked.
    EXPECT_EQ(loaded->held.listId(), Database::SeaMapNode::kNotLinked);
    EXPECT_EQ(loaded->held.route(), nullptr);
    EXPECT_EQ(heldBytes(*loaded), bytes);
    // heldBytes leaves off the holder's prefix; holderBody puts it back, as the cuts are tried on
    // a whole archive.
    expectEveryCutRefused<MoverHolder>(holderBody<MoverHolder>(bytes));
}

TEST_F(MoverFormTest, RouteSharedByTwoMoversIsWrittenOnceAndLoadsShared)
{
    auto holder = Core::makeRef<PairHolder>();
    Core::RefPtr<Route> route = makeRoute({{1, 1}, {5, 5}});
    route->setId(77);
    holder->held.first.setRoute(route.get(), false);
    holder->held.second.setRoute(route.get(), true);
    const std::vector<std::uint8_t> bytes = save(*holder);
    // One route body: its key appears twice (two references), its id once.
    const std::uint32_t key = keyOf("Route");
    std::size_t keys = 0;
    // The key can start at any byte, so the scan moves on by one and not by four. Writing the
    // bound as i + 4 <= size avoids an unsigned wrap on short data.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        keys += std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                           Bytes().u32(key).get().begin());
    }
    EXPECT_EQ(keys, 2u);

    Core::RefPtr<PairHolder> loaded = loadHeld<PairHolder>({bytes.begin() + RecordTest::kHolderPrefix, bytes.end()});
    ASSERT_TRUE(loaded);
    ASSERT_NE(loaded->held.first.route(), nullptr);
    EXPECT_EQ(loaded->held.first.route(), loaded->held.second.route());
    EXPECT_EQ(loaded->held.first.route()->id(), 77u);
    EXPECT_EQ(loaded->held.first.route()->points(), route->points());
    EXPECT_EQ(save(*loaded), bytes);

    // The holder's reference walks reach the route through the movers.
    std::vector<Core::ReferencedObject*> found;
    loaded->collectReferences(found);
    // The walk reports one reference per mover, so the shared route is counted twice.
    EXPECT_EQ(found.size(), 2u);
    loaded->dropReferences();
    EXPECT_EQ(loaded->held.second.route(), nullptr);
}

} // namespace
