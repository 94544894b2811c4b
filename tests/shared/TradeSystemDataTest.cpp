// Goods classes, consumption, production, raw materials, construction costs, carts and the
// defaults of every value; the record's older cache layouts.
#include "SharedFixture.h"

#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "support/Bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Shared::CostRecord;
using Shared::TradeSystemData;

class TradeSystemTest : public SharedTest::SharedFixture {
protected:
    TradeSystemData read(const std::string& text)
    {
        TradeSystemData data;
        data.read(ini(text));
        return data;
    }

    template <class T>
    static std::vector<std::uint8_t> save(const T& structure, std::uint32_t version)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive archive(stream);
        Serialization::FieldWriter writer(archive);
        T::fields(structure, writer, version);
        return bytes;
    }

    template <class T>
    static T load(const std::vector<std::uint8_t>& bytes, std::uint32_t version)
    {
        T structure;
        kit::MemoryStreamReader stream(bytes.data(), bytes.size());
        Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
        Serialization::FieldReader reader(archive);
        T::fields(structure, reader, version);
        EXPECT_FALSE(archive.failed()) << archive.result().describe();
        EXPECT_EQ(archive.remaining(), 0u);
        return structure;
    }
};

TEST_F(TradeSystemTest, GoodsClassesComeFromTheSecondAndFourthTexts)
{
    const TradeSystemData data = read("[Warenliste]\nWare0 = Grain,Regional,x,Hof\nWare1 = Cloth,Veredelung\n"
                                      "Ware2 = Spice, Import, y, Hof\nWare3 = Salt,Basis,,hof\nWare4 = Hof,,,\n");
    EXPECT_EQ(data.goodsFlags[0], 3);
    EXPECT_EQ(data.goodsFlags[1], TradeSystemData::kGoodRefined);
    EXPECT_EQ(data.goodsFlags[2], TradeSystemData::kGoodImport | TradeSystemData::kGoodFarm);
    EXPECT_EQ(data.goodsFlags[3], 0); // texts compare byte for byte
    EXPECT_EQ(data.goodsFlags[4], 0);
}

TEST_F(TradeSystemTest, RawMaterialsKeepValidPairsPackedInSixtyFourths)
{
    const TradeSystemData data = read("[Rohstoffbedarf]\nWare5_Bedarf = 3,0.5,25,1.0,4,0.0,7,2.0\n"
                                      "Ware6_Bedarf = -1,1,19,0.015625\n");
    EXPECT_EQ(data.rawGoods[5], (std::array<std::uint8_t, 4>{3, 7, 20, 20}));
    EXPECT_EQ(data.rawAmounts[5], (std::array<std::uint8_t, 4>{32, 128, 0, 0}));
    EXPECT_EQ(data.rawGoods[6], (std::array<std::uint8_t, 4>{19, 20, 20, 20}));
    EXPECT_EQ(data.rawAmounts[6][0], 1);
    EXPECT_EQ(data.rawGoods[0], (std::array<std::uint8_t, 4>{20, 20, 20, 20}));

    EXPECT_EQ(data.rawGood(1, 5), 7);
    EXPECT_EQ(data.rawGood(4, 5), 20);
    EXPECT_EQ(data.rawAmount(0, 5, 10), 5u); // 32 x 10 >> 6
    EXPECT_EQ(data.rawAmount(1, 5, 0x7FFFFFFF), 0xFFFFFFFEu); // in 64 bits
    EXPECT_EQ(data.rawAmount(4, 5, 10), 0u);
}

TEST_F(TradeSystemTest, ConsumptionProductionAndNewBuildValues)
{
    const TradeSystemData data = read("[Warenverbrauch]\nWare0_Verbrauch = 0.3\nWare1_Verbrauch = -2\n"
                                      "[Produktion]\nBetrieb0 = 4,50\nBetrieb1 = 0,30\nBetrieb2 = 300,600\nBetrieb19 = 3\n"
                                      "[Bauquotient_Mod]\nNeubauwert = 5,11,-3\nWare2_MOD = 1.5\n");
    EXPECT_EQ(data.consumption[0], 30); // truncate(30.75)
    EXPECT_EQ(data.consumption[1], static_cast<std::uint16_t>(-199));
    EXPECT_EQ(data.consumption[2], 0);
    EXPECT_EQ(data.workersPerBuilding[0], 4);
    EXPECT_EQ(data.productionPerWorker[0], 12);
    EXPECT_EQ(data.workersPerBuilding[1], 0);
    EXPECT_EQ(data.productionPerWorker[1], 0);
    EXPECT_EQ(data.workersPerBuilding[2], 44); // the low 8 bits of 300
    EXPECT_EQ(data.productionPerWorker[2], 2);
    EXPECT_EQ(data.productionPerWorker[19], 0); // 1 / 3
    EXPECT_EQ(data.productionPerWorker[3], 1);  // defaults 1, 1
    EXPECT_EQ(data.newBuildValue, (std::array<std::int32_t, 3>{10, 11, 10}));
    EXPECT_EQ(read("").newBuildValue, (std::array<std::int32_t, 3>{4000, 4000, 4000}));
    EXPECT_EQ(data.buildQuotientMod[2], 1.5f);
    EXPECT_EQ(data.buildQuotientMod[3], 1.0f);

    EXPECT_EQ(read("[Data]\nFaktor = 2\n[Warenverbrauch]\nWare0_Verbrauch = 0.3\n").consumption[0], 60);
}

TEST_F(TradeSystemTest, CostRecordsKeepSlotPositionsAndCartGoodsArePacked)
{
    const TradeSystemData data = read("[Bauplatzkosten]\nBetrieb2 = 100,200,300,0x105,400\n"
                                      "[Baukosten Betriebe]\nBetrieb2 = 1,10,2,20,3,0,4,40\n"
                                      "[Hausbau Kosten]\nBLD_TRADER_HOUSING = 7,8,9,3\n"
                                      "[Hausbau Waren]\nBLD_TOWN_MARKETSTAND = 21,5,5,6,6,-1\n"
                                      "[AusbauWaren]\nUpgrade_Dome = 0,1\n"
                                      "[Cart]\nCapacity = 80\nConstructionGoods = 0,10,25,3,1,0,2,7\n");
    const CostRecord& business = data.businessCosts[2];
    EXPECT_EQ(business.money, (std::array<std::int32_t, 4>{100, 200, 300, 400}));
    EXPECT_EQ(business.duration, 5); // the low 8 bits of 0x105
    EXPECT_EQ(business.goods, (std::array<std::uint8_t, 4>{1, 2, 20, 4}));
    EXPECT_EQ(business.amounts, (std::array<std::uint16_t, 4>{10, 20, 0, 40}));

    EXPECT_EQ(data.constructionCost(49), &data.buildingCosts[30]);
    EXPECT_EQ(data.constructionCost(49)->money, (std::array<std::int32_t, 4>{7, 8, 9, 0}));
    EXPECT_EQ(data.constructionCost(49)->duration, 3);
    EXPECT_EQ(data.constructionCost(19)->goods, (std::array<std::uint8_t, 4>{20, 5, 20, 20}));
    EXPECT_EQ(data.constructionCost(2), &business);
    EXPECT_EQ(data.constructionCost(50), nullptr);
    // Upgrade goods lists default to 255: a missing pair is empty.
    EXPECT_EQ(data.upgradeCosts[1].goods, (std::array<std::uint8_t, 4>{0, 20, 20, 20}));
    EXPECT_EQ(data.upgradeCosts[0].goods, (std::array<std::uint8_t, 4>{20, 20, 20, 20}));

    EXPECT_EQ(data.cart.capacity, 80);
    EXPECT_EQ(data.cart.constructionGoods, (std::array<std::uint8_t, 8>{0, 2, 20, 20, 20, 20, 20, 20}));
    EXPECT_EQ(data.cart.constructionAmounts, (std::array<std::uint16_t, 8>{10, 7, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TradeSystemTest, AnEmptyFileGivesTheDefaults)
{
    const TradeSystemData data = read("");
    EXPECT_EQ(data.minimumAmount[7], 1);
    EXPECT_EQ(data.storageRent, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(data.factor, 1.0f);
    EXPECT_EQ(data.barrelSize, 1000);
    EXPECT_EQ(data.startFactories, 20);
    EXPECT_EQ(data.tenants, 100);
    EXPECT_EQ(data.baseCosts, 50);
    EXPECT_EQ(data.wage, 5);
    EXPECT_EQ(data.guardWage, 5);
    EXPECT_EQ(data.administratorWage, 50);
    EXPECT_EQ(data.stockDays, 15);
    EXPECT_EQ(data.convoyStaticTrader, 2);
    EXPECT_EQ(data.convoyDynamicTrader, 2);
    EXPECT_EQ(data.saleTime, 64);
    EXPECT_EQ(data.purchaseTime, 64);
    EXPECT_EQ(data.portTime, 128);
    EXPECT_EQ(data.aiConvoySizeInterval, 7680);
    EXPECT_EQ(data.minAreaFactor, 10);
    EXPECT_EQ(data.basicCapacity, 1000);
    EXPECT_EQ(data.cart.capacity, 100);
    EXPECT_EQ(data.cart.dailyCosts, 20u);
    EXPECT_EQ(data.cart.constructionCostsWorker, 5000u);
    EXPECT_EQ(data.cart.constructionCostsMaterial, 3000u);
    EXPECT_EQ(data.cart.constructionTime, 10);
    EXPECT_EQ(data.regionalGood, (std::array<std::int32_t, 8>{18, 18, 18, 18, 18, 18, 18, 18}));

    const TradeSystemData constructed;
    EXPECT_EQ(constructed.startFactories, 0);
    EXPECT_EQ(constructed.cart.constructionGoods[7], 20);
    EXPECT_EQ(constructed.rawGoods[19][3], 20);
}

TEST_F(TradeSystemTest, OlderLayoutsLoadWithTheirConversions)
{
    TradeSystemData data = read("[Warenverbrauch]\nWare0_Verbrauch = 0.3\n[Cart]\nCapacity = 80\nDailyCosts = 9\n"
                                "[Bauplatzkosten]\nBetrieb0 = 1,2,3,4,5\n");
    const std::vector<std::uint8_t> current = save(data, 3);
    const TradeSystemData same = load<TradeSystemData>(current, 3);
    EXPECT_EQ(save(same, 3), current);

    // Layout 2 stored only the cart's capacity, layout 1 none (100); layout 0 consumption in tenths.
    const TradeSystemData two = load<TradeSystemData>(save(data, 2), 2);
    EXPECT_EQ(two.cart.capacity, 80);
    EXPECT_EQ(two.cart.dailyCosts, 0u);
    EXPECT_EQ(two.consumption[0], 30);
    const TradeSystemData one = load<TradeSystemData>(save(data, 1), 1);
    EXPECT_EQ(one.cart.capacity, 100);
    const TradeSystemData zero = load<TradeSystemData>(save(data, 0), 0);
    EXPECT_EQ(zero.consumption[0], 300);

    // A cost record of layout 0 holds one money value for the first three levels.
    TestSupport::Bytes old;
    old.u32(7).u8(9).u32(4).raw({1, 20, 20, 20}).u32(4).u16(5).u16(0).u16(0).u16(0);
    const CostRecord cost = load<CostRecord>(old.get(), 0);
    EXPECT_EQ(cost.money, (std::array<std::int32_t, 4>{7, 14, 21, 0}));
    EXPECT_EQ(cost.duration, 9);
    EXPECT_EQ(cost.goods[0], 1);
    EXPECT_EQ(cost.amounts[0], 5);
}

TEST_F(TradeSystemTest, LayoutZeroMoneyBeyondThirtyTwoBitsIsRefusedWhenCheckedAndClampedOtherwise)
{
    constexpr std::int32_t kMax = INT32_MAX;
    constexpr std::int32_t kMin = INT32_MIN;
    struct Case {
        std::int32_t c;
        bool fits; // 3c within 32 bits
        std::array<std::int32_t, 4> money; // as game data takes it
    };
    const Case cases[] = {
        {0, true, {0, 0, 0, 0}},
        {-5, true, {-5, -10, -15, 0}},
        {kMax / 3, true, {kMax / 3, kMax / 3 * 2, kMax / 3 * 3, 0}},
        {kMax / 3 + 1, false, {kMax / 3 + 1, (kMax / 3 + 1) * 2, kMax, 0}},
        {kMin / 3, true, {kMin / 3, kMin / 3 * 2, kMin / 3 * 3, 0}},
        {kMin / 3 - 1, false, {kMin / 3 - 1, (kMin / 3 - 1) * 2, kMin, 0}},
        {kMax / 2 + 1, false, {kMax / 2 + 1, kMax, kMax, 0}},
        {kMax, false, {kMax, kMax, kMax, 0}},
        {kMin, false, {kMin, kMin, kMin, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.c);
        TestSupport::Bytes old;
        old.u32(static_cast<std::uint32_t>(test.c)).u8(9).u32(4).raw({1, 20, 20, 20});
        old.u32(4).u16(5).u16(0).u16(0).u16(0);
        EXPECT_EQ(CostRecord::layoutZeroMoney(test.c), test.money);

        CostRecord checked;
        kit::MemoryStreamReader checkedStream(old.get().data(), old.size());
        Serialization::BinaryInArchive checkedArchive(checkedStream, Serialization::ReadMode::Checked);
        Serialization::FieldReader checkedReader(checkedArchive);
        CostRecord::fields(checked, checkedReader, 0);
        EXPECT_EQ(checkedArchive.failed(), !test.fits);
        if (test.fits) {
            EXPECT_EQ(checked.money, test.money);
        }

        CostRecord taken;
        kit::MemoryStreamReader stream(old.get().data(), old.size());
        Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Fatal);
        Serialization::FieldReader reader(archive);
        CostRecord::fields(taken, reader, 0);
        EXPECT_FALSE(archive.failed());
        EXPECT_EQ(taken.money, test.money);
        EXPECT_EQ(taken.amounts[0], 5);
    }
}

} // namespace
