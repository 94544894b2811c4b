// Camera views: the defaults of a missing view with its nearly unbounded limits, the second
// bounds copied from the first, angles in radians, and the cache form with older views.
#include "SharedFixture.h"

#include "shared/Data/Files/CameraViewData.h"
#include "support/Bytes.h"

namespace {

using Database::Vector4;
using Shared::CameraView;
using Shared::CameraViewData;

class CameraViewTest : public SharedTest::SharedFixture {
protected:
    CameraViewData read(const std::string& text)
    {
        CameraViewData data;
        data.read(ini(text));
        return data;
    }
};

// The text holds TownView alone, so SeaMapView shows what a view without a section receives.
TEST_F(CameraViewTest, AMissingViewHasTheDefaultsWithBoundsJustInsideTheLargestReals)
{
    const CameraViewData data = read("[TownView]\nFov = 60\n");
    const CameraView& view = data.views[CameraViewData::SeaMapView];
    // Compared as bits, since a decimal value would hide how close the limit is: 0x7F7FFFEE lies
    // 17 steps below the largest float, 0x7F7FFFFF, and the lower limit is its negative.
    EXPECT_EQ(bits(view.minPos.x), 0xFF7FFFEEu);
    EXPECT_EQ(bits(view.maxPos.w), 0x7F7FFFEEu);
    EXPECT_EQ(bits(view.minPos1.y), 0xFF7FFFEEu);
    EXPECT_EQ(bits(view.maxPos1.z), 0x7F7FFFEEu);
    EXPECT_EQ(view.position, Vector4{});
    EXPECT_EQ(view.moveSpeed, 10.0f);
    EXPECT_EQ(view.turnSpeed, 0.05f);
    EXPECT_EQ(view.zoomSpeed, 4.0f);
    EXPECT_EQ(view.zoomStep, 0.1f);
    EXPECT_EQ(view.minDist, 10.0f);
    EXPECT_EQ(view.maxDist, 20.0f);
    EXPECT_EQ(view.nearDist, 10.0f);
    EXPECT_EQ(view.farDist, 20.0f);
    EXPECT_EQ(view.fov, 90.0f);
    // The default tilt limits are 1 and 89 degrees, stored as radians. The field of view is not
    // converted: it stays 90 by default and 60 as given.
    EXPECT_FLOAT_EQ(view.rotXMin, 0.017453292f);
    EXPECT_FLOAT_EQ(view.rotXMax, 89 * 0.017453292f);
    EXPECT_EQ(data.views[CameraViewData::TownView].fov, 60.0f);

    // Before reading, every view is zero.
    EXPECT_EQ(CameraViewData{}.views[4].fov, 0.0f);
    EXPECT_EQ(CameraViewData{}.views[4].minPos, Vector4{});
}

TEST_F(CameraViewTest, SecondBoundsCopyTheFirstUnlessGivenAndAnglesAreRadians)
{
    const CameraViewData data = read("[FreeMove]\nMinPos = -5, 0, -6, 1\nMaxPos = 5, 9, 6, 1\nRotXMax = 45\n"
                                     "[ShipyardPreview]\nMinPos = -5, 0, -6, 1\nMinPos1 = 0, 0, 0, 0\n"
                                     "Position = 1, 2, 3, 4\n");
    const CameraView& free = data.views[CameraViewData::FreeMove];
    // FreeMove gives no second bounds, so both are taken from the values read for the first, not
    // from the defaults.
    EXPECT_EQ(free.minPos1, (Vector4{-5, 0, -6, 1}));
    EXPECT_EQ(free.maxPos1, (Vector4{5, 9, 6, 1}));
    EXPECT_EQ(bits(free.rotXMax), bits(0.7853982f));
    const CameraView& preview = data.views[CameraViewData::ShipyardPreview];
    // The key being present decides, not its value: zeros given for MinPos1 are kept and are not
    // replaced by MinPos.
    EXPECT_EQ(preview.minPos1, Vector4{});
    EXPECT_EQ(preview.position, (Vector4{1, 2, 3, 4}));
}

TEST_F(CameraViewTest, TheCacheFormAndOlderViewsWithoutRotations)
{
    const CameraViewData data = read("[SeaMapView]\nPosition = 1, 2, 3, 4\n");
    const std::vector<std::uint8_t> bytes = cacheBytes(data);
    TestSupport::Bytes head;
    // A version byte 0, the number of views as u32, then the first view: its version 1 and its
    // position, which has no version byte of its own.
    head.u8(0).u32(5).u8(1).u32(bits(1)).u32(bits(2)).u32(bits(3)).u32(bits(4)).u8(0);
    // Guards the iterator range below, which would run past the end of a shorter result.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())),
              head.get());
    // Per view: the version, 4 + 1 + 4 reals, six more, six vectors with their version bytes, five reals.
    EXPECT_EQ(bytes.size(), 1 + 4 + 5 * (1 + 4 * 4 + 1 + 4 * 4 + 6 * 4 + 5 * (1 + 4 * 4) + 5 * 4));

    CameraViewData loaded;
    ASSERT_TRUE(fromCacheBytes(bytes, loaded));
    EXPECT_EQ(cacheBytes(loaded), bytes);

    // A version-0 view: the same without the two rotations.
    std::vector<std::uint8_t> old;
    // Builds the old cache by hand: the same 5 leading bytes, then the views written one by one at
    // version 0.
    old.push_back(0);
    old.insert(old.end(), {5, 0, 0, 0});
    for (const CameraView& view : data.views) {
        const std::vector<std::uint8_t> one = cacheBytes(view, 0);
        old.insert(old.end(), one.begin(), one.end());
    }
    CameraViewData fromOld;
    // A value set beforehand shows that reading an old view resets the rotation to 0, neither
    // keeping 3 nor using the 89 degree default.
    fromOld.views[0].rotXMax = 3.0f;
    ASSERT_TRUE(fromCacheBytes(old, fromOld));
    EXPECT_EQ(fromOld.views[0].rotXMin, 0.0f);
    EXPECT_EQ(fromOld.views[0].rotXMax, 0.0f);
    EXPECT_EQ(fromOld.views[0].position, (Vector4{1, 2, 3, 4}));
    // A correct value in the last view shows that reading stayed in step through all five shorter
    // views.
    EXPECT_EQ(bits(fromOld.views[4].maxPos1.x), 0x7F7FFFEEu);
}

} // namespace
