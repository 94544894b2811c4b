#pragma once
// The core started as the program's entry starts it (the application's singletons, the registry
// page "Application") over a working folder of the test's own, and the rule-table sources that
// the application's start-up loads: three towns, two priced goods and a small sea map, with the
// bundled control, option and client-configuration sources the client object reads.
#include "app/CoreSession.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "support/StartedCore.h"
#include "support/WorldMapAsset.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace AppTest {

inline TestSupport::FolderFiles ruleFiles()
{
    TestSupport::FolderFiles files = {
        {"ini/townlist.ini", "[Data]\ntowns = 3\n"},
        {"ini/tradesystem.ini", "[Standardpreise]\nWare2_SWP = 40\nWare19_SWP = 7\n"},
        {"ini/seamapdata.ini", "[SeaMapMovement]\nSpeedFactor = 0.5\n"},
        {"ini/research.ini", "[ShipUpgrades]\nPricePerCent0 = 20\n"},
    };
    for (const char* map : {"ini/townmap00.ini", "ini/townmap01.ini", "ini/townmap02.ini"}) {
        files.emplace_back(map, "[TownMap]\nmarket0_pos0 = 1,0,1,1,0,0\n");
    }
    // A 4 x 2 navigation image, bottom-up: two nodes that see each other across water.
    std::string bitmap(54, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    bitmap[18] = 4;
    bitmap[22] = 2;
    for (int pixel = 0; pixel < 8; ++pixel) {
        bitmap += (pixel == 0 || pixel == 7) ? std::string("\0\xff\0", 3) : std::string(3, '\0');
    }
    files.emplace_back("ini/map.bmp", bitmap);
    for (const char* source : {"ini/controldefaults.xml", "ini/controldescriptions.xml", "ini/options.ini",
                               "ini/contextparameter.ini", "ini/client.ini", "ini/critter.ini", "ini/animation.ini",
                               "ini/subtitles.ini", "ini/sound.ini"}) {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + source, std::ios::binary);
        files.emplace_back(source, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // The least world map the client's view manager waits for.
    for (auto& file : TestSupport::worldMapFiles()) {
        files.push_back(std::move(file));
    }
    return files;
}

class StartedApplicationCore : public TestSupport::StartedCore {
public:
    explicit StartedApplicationCore(const TestSupport::FolderFiles& files)
        : StartedCore(files, &App::CoreSession::registerSingletons)
    {
        if (started()) {
            Core::Registry::instance()->createApplicationPage();
        }
    }

    static std::int32_t key(const char* name)
    {
        return Core::Registry::instance()
            ->findPage(Core::Registry::kApplicationPage)
            ->getInt(Core::StringDatabase::instance()->intern(name), -1);
    }
};

} // namespace AppTest
