#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Core {
class Buffer;
class GenericResource;
} // namespace Core

namespace Shared {

class DataMgr;

// The content of "/ini/constdata.dat", generated from the ini files under "/ini". Each read of
// the handle that finds no content runs one step; the steps load the sources through the
// general resource manager, read the town list, load the town maps and build the rest, and the
// last one gives the cache.
class DataMgrHandle : public Core::FsGeneratedHandleAsync {
public:
    static constexpr std::size_t kSourceCount = 19;
    // The sources in build order.
    static const std::array<const char*, kSourceCount> kSourcePaths;
    static constexpr const char* kTownMapPath = "/ini/townmap%02d.ini";
    // Site code of the town-map data's fatal reports.
    static constexpr std::uint32_t kTownMapErrorCode = 10006;

    DataMgrHandle();
    ~DataMgrHandle() override;

    // Every source names a file of the tree.
    static bool allSourcesPresent();

    // The sources' texts by index; a text without data is a missing source.
    using SourceTexts = std::span<const std::string_view, kSourceCount>;
    // The tables of the first step: the town list, then the town details. Without the town
    // list (missing or empty) a fatal report names it.
    static void readTownSources(DataMgr& data, SourceTexts sources);
    // The town maps, one text per town index: a town without one is a fatal report.
    static void readTownMaps(DataMgr& data, std::span<const std::string_view> townMaps);
    // The tables of the build, every other source in its order.
    static void readTableSources(DataMgr& data, SourceTexts sources);

    // The complete cache, or none while the build is not finished.
    Core::RefPtr<Core::Buffer> generateData();
    Core::RefPtr<Core::Buffer> generate() override { return generateData(); }

    std::uint32_t phase() const { return m_phase; }

private:
    enum Phase : std::uint32_t { RequestSources = 0, ReadTownList = 1, RequestTownMaps = 2, AwaitTownMaps = 3, Build = 4 };
    enum Source : std::size_t {
        TownList = 0,
        TownDetails = 1,
        ShipData = 2,
        TradeSystem = 3,
        SeaMapMovement = 4,
        CameraViews = 5,
        PlayerData = 6,
        GamePlay = 7,
        Buildings = 8,
        SeaBattle = 9,
        Obstacles = 10,
        Research = 11,
        TownBattle = 12,
        Missions = 13,
        Weather = 14,
        Hideouts = 15,
        Expeditions = 16,
        History = 17,
        Highways = 18,
    };

    // The texts of the loaded sources (the buffers that hold them kept alive by the caller).
    std::array<std::string_view, kSourceCount> sourceTexts(std::array<Core::RefPtr<Core::Buffer>, kSourceCount>& held) const;
    Core::RefPtr<Core::Buffer> build();

    std::array<Core::RefPtr<Core::GenericResource>, kSourceCount> m_sources;
    std::uint32_t m_phase = RequestSources;
    std::vector<Core::RefPtr<Core::GenericResource>> m_townMaps; // null where the file is missing
    Core::RefPtr<DataMgr> m_data; // the tables under construction, not the singleton
};

} // namespace Shared
