// The ship models the build writes carry the rig bones the bundled ship-type rows name, so that
// every ship's rig binds, and the gun and fire locators its object hangs cannons and burns on.
#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/ShipTypeReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A node's name as the mesh file stores it: its length with the terminating zero, then the text.
bool namesNode(const std::string& mesh, const std::string& name)
{
    const auto length = static_cast<std::uint32_t>(name.size() + 1);
    std::string stored(reinterpret_cast<const char*>(&length), sizeof length);
    stored += name;
    stored.push_back('\0');
    return mesh.find(stored) != std::string::npos;
}

TEST(ShipModelsTest, EveryShipTypesModelHasItsRigBonesAndItsGunAndFireLocators)
{
    const std::string rows = fileText(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/shipdata.ini");
    Core::IniDocument document;
    document.parse(rows.size(), rows.c_str());
    const Shared::IniValues ini(document);
    const auto rules = Core::makeRef<Shared::DataMgr>();
    Shared::ShipTypeReader::readShipTypes(*rules, ini);
    ASSERT_FALSE(rules->shipTypes.empty());
    for (const Shared::ShipTypeData& type : rules->shipTypes) {
        const std::string mesh =
            fileText(std::string(MERCHANT_BINARY_DIR) + "/data/meshes/" + type.battleAsset + ".mesh");
        ASSERT_FALSE(mesh.empty()) << type.battleAsset;
        ASSERT_FALSE(type.sailTextures.empty()) << type.battleAsset;
        for (const std::string& bone : type.sailTextures) {
            EXPECT_TRUE(namesNode(mesh, bone)) << type.battleAsset << " lacks " << bone;
        }
        for (const char* locator : {"asset_cannon0_01", "fx_ps_fire01", "fx_ps_smoke_ship01"}) {
            EXPECT_TRUE(namesNode(mesh, locator)) << type.battleAsset << " lacks " << locator;
        }
        EXPECT_FALSE(namesNode(mesh, "sail_none")) << "the check tells names apart";
    }
}

} // namespace
