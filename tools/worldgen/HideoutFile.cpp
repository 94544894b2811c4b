// "/ini/hideout.ini": the sites where pirates may keep a hideout, each in the water beside a
// skerry or in a cove, a few cells from land.
#include "Files.h"
#include "Geography.h"
#include "IniText.h"

namespace Worldgen {

std::string hideoutIni()
{
    IniText ini;
    ini.comment("Pirate hideout sites on the sea map, written by scripts/worldgen.");
    const auto& skerries = Geography::world().skerries();
    for (std::size_t site = 0; site < skerries.size(); ++site) {
        ini.section(format("Hideout%zu", site));
        ini.key("MapPosX", skerries[site].site.x);
        ini.key("MapPosY", skerries[site].site.y);
        ini.key("SymbolAsset", skerries[site].symbol);
    }
    return ini.text();
}

} // namespace Worldgen
