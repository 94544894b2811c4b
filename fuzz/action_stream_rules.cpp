// Action streams from peers executed with the bundled data set's rule tables loaded and
// installed, as in the game: the execute steps that look up ship types, goods, buildings, town
// maps and the other tables take the paths an empty set of tables never reaches.
#include "ActionStreamRun.h"
#include "DataSetTables.h"

#include "core/StringDatabase.h"
#include "database/TownMap/TownSiteSet.h"

namespace {

const Shared::DataMgr* g_rules = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerActionStreamTypes();
    // The rule tables intern their asset names: the database lives as long as the process.
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    Core::RefPtr<Shared::DataMgr> tables = loadDataSetTables();
    if (tables->towns.empty()) {
        __builtin_trap(); // the data set was not found
    }
    Database::TownSiteSet::setSiteCount(static_cast<std::uint32_t>(tables->towns.size()));
    tables->addReference(); // lives as long as the process
    g_rules = tables.get();
    Database::RuleValues::install(g_rules);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return runActionStream(g_rules, data, size);
}
