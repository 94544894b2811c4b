#pragma once
// The bundled data set as the program has it, for the benchmarks that run its world: its rule
// tables, the name counts of its shipped texts, its navigation map (both handed to the server
// that runs the world) and the database's rule values.
#include "database/DatabaseTypes.h"
#include "database/RuleValues.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Names/NameMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include <fstream>
#include <set>
#include <string>

namespace BenchSupport {

// The rule values installed for as long as it lives.
struct BundledRules {
    BundledRules()
    {
        Database::registerDatabaseTypes(singletons.library());
        TestSupport::readDataSetRules(*rules);
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/enus/global.txt", std::ios::binary);
        std::set<std::string> keys;
        for (std::string line; std::getline(in, line);) {
            if (const std::size_t at = line.find(" = "); at != std::string::npos) {
                keys.insert(line.substr(0, at));
            }
        }
        names->init([&keys](const char* key) { return keys.count(key) != 0; });
        const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
        nav->buildFromBitmap(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size());
        previousValues = Database::RuleValues::install(rules.get());
    }
    ~BundledRules() { Database::RuleValues::install(previousValues); }

    void handTo(Server::ServerData& server) const
    {
        server.setNavMap(nav.get());
        server.setNames(names.get());
    }

    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> names = Core::makeRef<Shared::NameMgr>();
    Core::RefPtr<Shared::NavMapCreator> nav = Core::makeRef<Shared::NavMapCreator>();
    const Database::RuleValues* previousValues = nullptr;
};

} // namespace BenchSupport
