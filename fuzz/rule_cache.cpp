// A stored "/ini/constdata.dat" serves when an ini source of the rule tables is missing; it may
// be damaged or changed by hand. Reading it must never crash, read out of bounds or leak: a
// damaged cache, a newer version, no towns or more than 255 end in the fatal report naming the
// file. A cache that is taken must answer the table queries, save again, and load to the same
// bytes.
//
// The seeds are written by the target: MERCHANT_FUZZ_SEEDS=<folder> fuzz_rule_cache writes the
// bundled data set's cache, a small cache of every version and leaves.
#include "DataSetTables.h"
#include "FatalReports.h"
#include "TypeSetup.h"

#include "core/IniDocument.h"
#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/ShipTypeReader.h"
#include "shared/Data/Files/TownListReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Shared::DataMgr;

volatile std::uint32_t g_sink;

// The table queries that index with what the cache holds.
void query(const DataMgr& tables)
{
    std::uint32_t sum = 0;
    for (std::uint32_t set = 0; set < DataMgr::kScenarioSets + 3; ++set) {
        for (std::uint32_t n = 0; n < 4; ++n) {
            sum += tables.startTown(set, n);
        }
    }
    for (std::uint32_t index = 0; index < 4; ++index) {
        sum += tables.shipType(index) != nullptr ? tables.shipType(index)->costs : 0;
        sum += tables.pricePerCent(index);
    }
    for (std::uint32_t good = 0; good < 22; ++good) {
        sum += static_cast<std::uint32_t>(tables.standardPrice(good) + tables.expeditionPrice(good, good % 2 == 0));
    }
    sum += tables.missionByName("GM00") != nullptr ? 1 : 0;
    sum += tables.upgradeLevelCount() + tables.townCount() + tables.crewmenAtGun();
    for (std::int32_t way = -1; way < 4; ++way) {
        sum += tables.landRoutes.countryway(way) != nullptr ? 1 : 0;
    }
    g_sink = sum;
}

std::vector<std::uint8_t> asVersion(const DataMgr& tables, std::uint8_t version)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream);
    archive.saveScalar(version);
    Serialization::FieldWriter writer(archive);
    DataMgr::fields(tables, writer, version);
    return bytes;
}

void writeSeed(const std::string& folder, const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Shared::IniValues& ini(const std::string& text)
{
    static std::vector<std::unique_ptr<Core::IniDocument>> documents;
    static std::vector<std::unique_ptr<Shared::IniValues>> values;
    documents.push_back(std::make_unique<Core::IniDocument>());
    documents.back()->parse(text.size(), text.c_str());
    values.push_back(std::make_unique<Shared::IniValues>(*documents.back()));
    return *values.back();
}

// Three towns with a little of every table.
Core::RefPtr<DataMgr> smallTables()
{
    auto tables = Core::makeRef<DataMgr>();
    Shared::TownListReader::readTownList(*tables, ini("[Data]\ntowns = 3\nproduction_per_town = 2\nTown0 = 0,0,4,9\n"
                                                      "[Initial]\nList = 2,0,1\nScenario2 = 1,2\n"
                                                      "[Countrytowns]\ncountryway01 = 0,2,0,0,1\n"));
    tables->landRoutes.readCountryways(ini("[Data]\ntowns = 3\n[Countrytowns]\ncountryway01 = 0,2,0,0,1\n"), 3);
    tables->landRoutes.readHighways(ini("[highway00]\npos00 = 1,2,3\npos01 = 4,5,6\n"));
    Shared::TownListReader::readTownDetails(*tables, ini("[Stadt1]\nSymbolAsset = sym\nAmFluss = 1\n"));
    tables->tradeSystem.read(ini("[Warenverbrauch]\nWare3_Verbrauch = 0.5\n[Bauplatzkosten]\nBetrieb0 = 1,2,3,4,5\n"));
    tables->buildings.read(ini("[Buildings]\nBLD_PROD_WOOD_0 = wood\n[Construction]\nSite = s\n"));
    Shared::ShipTypeReader::readShipTypes(*tables, ini("[Ship04]\nFluss = 1\nAusbau = 1\nGun2Pos0 = 1,1,1\n"
                                                        "SailType0 = 1\nSailTrans0 = sail\nBattleAsset = cog\n"));
    tables->goodsPrices.read(ini("[Standardpreise]\nWare6_SWP = 66\n"));
    tables->gameRules.read(ini("[GameSpeed]\nStepLimit = 9\n"));
    tables->seaBattle.read(ini("[AmmoData]\nVmax_0 = 100\nAsset_0 = ball\n"));
    tables->rankRequirements.read(ini("[Rank]\nRequirements0 = 500\nOffset = 2\n"));
    tables->weatherKinds.read(ini("[Rain]\nName = rain\n"));
    tables->regions.read(ini("[Expedition00]\nRegion = 1\nXPos = 44\n"));
    tables->chronicle.read(ini("[entry0]\nDatum = 1, 1, 1350\nText = founded\n"));
    tables->townBattle.read(ini("[Global]\nTorHp = 33\n[Kanone]\nHitpoints = 90\n"));
    Shared::MissionData::readAll(tables->missions, ini("[Mission0]\nName = GM00\n[Mission1]\nName = GM01\n"));
    tables->rebuildMissionIndex();
    return tables;
}

void writeSeeds(const std::string& folder)
{
    writeSeed(folder, "data-set", loadDataSetTables()->saveCache());
    const Core::RefPtr<DataMgr> small = smallTables();
    for (std::uint8_t version = 0; version <= DataMgr::kTypeVersion; ++version) {
        const std::string name = "small-version-" + std::to_string(version);
        writeSeed(folder, name.c_str(), asVersion(*small, version));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    installRuleTableTypes();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Interned names of one input are not kept for the next.
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    auto tables = Core::makeRef<DataMgr>();
    if (endsInFatalReport([&] { tables->loadCache(data, size, DataMgr::kCachePath); })) {
        return 0;
    }
    if (tables->towns.empty() || tables->towns.size() > DataMgr::kMaxTowns) {
        __builtin_trap(); // taken without its towns
    }
    query(*tables);
    const std::vector<std::uint8_t> once = tables->saveCache();
    auto again = Core::makeRef<DataMgr>();
    if (endsInFatalReport([&] { again->loadCache(once.data(), once.size(), DataMgr::kCachePath); })) {
        __builtin_trap(); // what the program writes, it must read
    }
    if (again->saveCache() != once) {
        __builtin_trap();
    }
    return 0;
}
