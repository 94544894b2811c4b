// Building variants by type and region, their flags and sizes, the construction sites, the
// residential values, the variant queries and the record's older cache layout.
#include "SharedFixture.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/BuildingData.h"

#include <array>
#include <string>
#include <vector>

namespace {

using Shared::BuildingData;
using Shared::BuildingVariant;

// Parses ini text into building data and passes it through the binary archives, so tests can
// compare parsed values, reloaded values and raw bytes.
class BuildingDataTest : public SharedTest::SharedFixture {
protected:
    BuildingData read(const std::string& text)
    {
        BuildingData data;
        data.read(ini(text));
        return data;
    }

    // Writes the record in the layout the version selects. The caller has to remember that
    // version, since load takes it as an argument as well.
    static std::vector<std::uint8_t> save(const BuildingData& data, std::uint32_t version)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive archive(stream);
        Serialization::FieldWriter writer(archive);
        BuildingData::fields(data, writer, version);
        return bytes;
    }

    // Reads with the same field list that save writes with. Bytes left over at the end would mean
    // that reader and writer disagree about the layout, so that is checked besides the archive's
    // own failure state. The checks don't stop the helper: data is returned even after a failed
    // one.
    static BuildingData load(const std::vector<std::uint8_t>& bytes, std::uint32_t version)
    {
        BuildingData data;
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
        Serialization::FieldReader reader(archive);
        BuildingData::fields(data, reader, version);
        EXPECT_FALSE(archive.failed()) << archive.result().describe();
        EXPECT_EQ(archive.remaining(), 0u);
        return data;
    }

    // Types 0 to 2 and the decorations with variants, type 1 with none, regional overrides.
    static constexpr const char* kSample = "[Buildings]\n"
                                           "BLD_PROD_WOOD_0 = wood_a\nBLD_PROD_WOOD_1 = wood_b,BP_ICE_FLOE,2\n"
                                           "BLD_PROD_GRAIN_0 = grain_a,BP_PURE_DECO|BP_VEGETATION,6,4\n"
                                           "BLD_PROD_GRAIN_1 = grain_b\nBLD_PROD_GRAIN_3 = grain_d\n"
                                           "DECO_0 = tree,BP_VEGETATION|BP_OTHER\nDECO_1 = stone,BP_PURE_DECO\n"
                                           "[region2]\nBLD_PROD_GRAIN_1 = grain_b_north,BP_ICE_FLOE,3,3\n"
                                           "BLD_PROD_WOOD_5 = never\n"
                                           "[TownType]\nBLD_PROD_WOOD = 2\nBLD_TRADER_HOUSING = 0x10\nDECO = 7\n";
};

// Variants of all types lie in one flat list. variantStart holds the index of a type's first
// variant, and the next type's start is its end, so equal neighbours mean a type without variants.
TEST_F(BuildingDataTest, VariantsByTypeWithFlagsAndSizes)
{
    const BuildingData data = read(kSample);
    const std::vector<BuildingVariant>& common = data.variants[0];
    // Two wood, two grain and two decoration variants. Numbering has to be unbroken from 0, so
    // grain_d, numbered 3 with no 2 before it, is not counted.
    ASSERT_EQ(common.size(), 6u);
    EXPECT_EQ(data.variantStart[0], 0);
    EXPECT_EQ(data.variantStart[1], 2);
    EXPECT_EQ(data.variantStart[2], 2); // no "BLD_PROD_BRICKS_0": no variants
    EXPECT_EQ(data.variantStart[3], 4); // "BLD_PROD_GRAIN_3" lies beyond the gap
    EXPECT_EQ(data.variantStart[50], 4);
    // One entry past the decorations, type 50, closes their range: 4 to 6, two variants.
    EXPECT_EQ(data.variantStart[51], 6);

    EXPECT_EQ(common[0].asset, intern("wood_a"));
    EXPECT_EQ(common[0].flags, 0u);
    // A size that is not given is 4 by 4. When one number is given, as for wood_b, it replaces the
    // first side and the second stays 4.
    EXPECT_EQ(common[0].size, (std::array<float, 2>{4.0f, 4.0f}));
    EXPECT_EQ(common[1].flags, BuildingVariant::kIceFloe);
    EXPECT_EQ(common[1].size, (std::array<float, 2>{2.0f, 4.0f}));
    // Flag names joined by | are combined into one value.
    EXPECT_EQ(common[2].flags, 5u);
    EXPECT_EQ(common[2].size, (std::array<float, 2>{6.0f, 4.0f}));
    EXPECT_EQ(common[4].flags, BuildingVariant::kVegetation); // unknown flag texts add nothing

    EXPECT_EQ(data.townType[0], 2);
    // The value is given as 0x10, so hexadecimal is accepted. A type that the section doesn't name
    // gets 255, as type 1 shows next.
    EXPECT_EQ(data.townType[49], 16);
    EXPECT_EQ(data.townType[1], 255);
}

// A region section can replace an entry of the copied list but not add one: BLD_PROD_WOOD_5 has no
// counterpart in the common list and is dropped. Equal lengths matter because the one variantStart
// table serves the lists of all regions.
TEST_F(BuildingDataTest, RegionsCopyTheCommonListAndReplaceSingleEntries)
{
    const BuildingData data = read(kSample);
    for (std::size_t region = 1; region < BuildingData::kLists; ++region) {
        ASSERT_EQ(data.variants[region].size(), data.variants[0].size()) << region;
    }
    const std::vector<BuildingVariant>& north = data.variants[2];
    // Grain starts at index 2, so its variant 1 is entry 3 of the list.
    EXPECT_EQ(north[3].asset, intern("grain_b_north"));
    EXPECT_EQ(north[3].flags, BuildingVariant::kIceFloe);
    EXPECT_EQ(north[3].size, (std::array<float, 2>{3.0f, 3.0f}));
    for (const std::size_t i : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(north[i].asset, data.variants[0][i].asset) << i;
    }
    EXPECT_EQ(data.variants[3][3].asset, intern("grain_b"));
}

// Arguments are type, region and variant number. Too high a variant number is lowered to the
// type's last variant, while a negative one, or a type or region out of range, gives the asset
// "invalid".
TEST_F(BuildingDataTest, VariantQueries)
{
    const BuildingData data = read(kSample);
    EXPECT_EQ(data.variantAsset(0, 0, 1), intern("wood_b"));
    EXPECT_EQ(data.variantAsset(0, 0, 7), intern("wood_b")); // beyond the type's variants: its last
    // Type 1 starts and ends at 2, so its last variant works out as entry 1, which belongs to type
    // 0.
    EXPECT_EQ(data.variantAsset(1, 0, 0), intern("wood_b")); // no variants: the type before's last
    EXPECT_EQ(data.variantAsset(2, 2, 1), intern("grain_b_north"));
    EXPECT_EQ(data.variantAsset(0, 0, -1), intern("invalid"));
    EXPECT_EQ(data.variantAsset(51, 0, 0), intern("invalid"));
    EXPECT_EQ(data.variantAsset(0, 8, 0), intern("invalid"));
    // With an empty list there is no last entry to fall back on.
    EXPECT_EQ(read("").variantAsset(0, 0, 0), intern("invalid"));

    EXPECT_EQ(data.decoFlags(0, 0), BuildingVariant::kVegetation);
    EXPECT_EQ(data.decoFlags(1, 0), BuildingVariant::kPureDeco);
    // Decorations are numbered from 0 within their own type: 0 is the tree, 1 the stone, and 9 is
    // lowered to 1. A region out of range or an empty list gives no flags.
    EXPECT_EQ(data.decoFlags(9, 0), BuildingVariant::kPureDeco); // lowered to the last
    EXPECT_EQ(data.decoFlags(0, 9), 0u);
    EXPECT_EQ(read("").decoFlags(0, 0), 0u);

    EXPECT_EQ(BuildingData::buildingTypeByName("BLD_TOWN_CHURCH"), 24u);
    EXPECT_EQ(BuildingData::buildingTypeByName("BLD_TRADER_HOUSING"), 49u);
    EXPECT_EQ(BuildingData::buildingTypeByName("DECO"), 50u);
    // Names are compared with regard to case. An unknown name gives 50, the same number as DECO,
    // so callers can't tell the two apart by the result.
    EXPECT_EQ(BuildingData::buildingTypeByName("bld_town_church"), 50u);
}

TEST_F(BuildingDataTest, SitesRepeatTheKeyBeforeAndResidentialValuesHaveDefaults)
{
    const BuildingData data = read("[Construction]\nSite = site_plain\nSiteGate = site_gate\nSite6x6 = site_big\n"
                                   "[Residential]\nSize_1_Renter = 12\nRent2 = 9\nUnterhalt9 = 3\n"
                                   "[Production]\nSpaceFactor = 0.5\n");
    // The eight sites have a fixed key order, and a key that isn't given takes the value of the
    // one before it: site_plain fills 0 and 1, site_gate 2 to 5, site_big 6 and 7.
    EXPECT_EQ(data.siteAsset, (std::array<std::string, 8>{"site_plain", "site_plain", "site_gate", "site_gate",
                                                          "site_gate", "site_gate", "site_big", "site_big"}));
    // The first site has nothing before it to repeat and stays empty, even when a later key is
    // given.
    EXPECT_EQ(read("[Construction]\nSiteChurch = church\n").siteAsset[0], "");
    // The number in a key is the array index: Size_1_Renter sets entry 1, Rent2 entry 2 and
    // Unterhalt9 entry 9. Entries without a key keep their defaults, as does fillRate, for which
    // no key is given here.
    EXPECT_EQ(data.renters, (std::array<std::uint8_t, 3>{0, 12, 2}));
    EXPECT_EQ(data.rent, (std::array<std::uint8_t, 3>{0, 1, 9}));
    EXPECT_EQ(data.fillRate, 65);
    EXPECT_EQ(data.upkeep, (std::array<std::uint8_t, 10>{10, 10, 10, 10, 10, 10, 10, 10, 10, 3}));
    EXPECT_EQ(data.spaceFactor, 0.5f);
    EXPECT_EQ(read("").spaceFactor, 0.18f);
}

TEST_F(BuildingDataTest, CacheLayoutsRoundTripAndLayoutZeroLacksThreeSites)
{
    BuildingData data = read(std::string(kSample) + "[Construction]\nSite = a\nSiteGate = g\nSite4x4 = f\n");
    const std::vector<std::uint8_t> bytes = save(data, 1);
    const BuildingData same = load(bytes, 1);
    // Saving the loaded record again and comparing bytes covers the fields that the checks below
    // don't name.
    EXPECT_EQ(save(same, 1), bytes);
    EXPECT_EQ(same.variants[2][3].asset, intern("grain_b_north"));
    EXPECT_EQ(same.siteAsset, data.siteAsset);

    const BuildingData old = load(save(data, 0), 0);
    // In layout 1 the sites are a, a, g, g, g, f, f, f. Layout 0 has no room for entries 2 to 4;
    // they load as empty and are not filled from the entry before, while the f entries keep their
    // places.
    EXPECT_EQ(old.siteAsset, (std::array<std::string, 8>{"a", "a", "", "", "", "f", "f", "f"}));
    EXPECT_EQ(old.variantStart, data.variantStart);
}

} // namespace
