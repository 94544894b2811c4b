#pragma once
#include <cstddef>

namespace App {

class CoreSession;

// The rule tables at start-up: the generated file nodes under "/ini", the registration of the
// tables' serializable type, and the load that runs one step per frame until the tables are in.
class RuleTables {
public:
    // Once, after the archives are mounted and before loading. No folder "/ini" is fatal.
    static void initialize();
    // Runs the session's frames until the tables are loaded (damaged or townless rule data is
    // fatal), then gives the game-state database its rule values from them; false when that
    // takes more frames than given.
    static bool load(CoreSession& session, int maxFrames);
    // Towns of the loaded tables.
    static std::size_t townCount();
    // Goods of the loaded tables that have a standard price.
    static std::size_t goodsCount();
};

} // namespace App
