#pragma once
#include <cstddef>

namespace Shared {
class DataMgr;
class NavMap;
} // namespace Shared

namespace App {

class CoreSession;

// The rule tables and the sea navigation map at start-up: the generated file nodes under "/ini",
// the registration of the tables' serializable type, and the load that runs one step of each per
// frame until both are in.
class RuleTables {
public:
    // Once, after the archives are mounted and before loading. No folder "/ini" is fatal.
    static void initialize();
    // Runs the session's frames, each after a read has ended (or a short wait), until the tables
    // and the sea map are loaded (damaged or townless rule data, a missing or nodeless sea map are
    // fatal), then gives the game-state database its rule values from them and answers the
    // tables; none when that takes more frames than given.
    static const Shared::DataMgr* load(CoreSession& session, int maxFrames);
    // Towns of the tables.
    static std::size_t townCount(const Shared::DataMgr& tables);
    // Goods of the tables that have a standard price.
    static std::size_t goodsCount(const Shared::DataMgr& tables);
    // The loaded sea navigation map, which start-up hands to the game; none is a fatal report.
    static const Shared::NavMap& navMap();
    // Nodes of the loaded sea navigation map.
    static std::size_t seaNodeCount();
    // Frees the navigation data before the process ends.
    static void shutdown();
};

} // namespace App
