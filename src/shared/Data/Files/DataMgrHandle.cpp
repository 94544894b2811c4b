/*
 * Builds the rule-table cache from the ini files under "/ini". generateData is called repeatedly
 * and returns null until the cache is ready; a phase variable remembers how far it has come. It
 * requests the fixed sources, reads the town list, requests one map per town, waits for the maps,
 * then reads the remaining tables and serializes everything with DataMgr::saveCache. The town list
 * must come first because it decides how many maps there are. The same DataMgr object is carried
 * through all the phases.
 */
#include "shared/Data/Files/DataMgrHandle.h"

#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/Report.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/RuleFileRequest.h"
#include "shared/Data/Files/ShipTypeReader.h"
#include "shared/Data/Files/TownListReader.h"

#include <cstdio>

namespace Shared {

// The source constants such as TownList index this list, the requests and the texts alike, so a
// path must stay at the position of its constant.
const std::array<const char*, DataMgrHandle::kSourceCount> DataMgrHandle::kSourcePaths = {
    "/ini/townlist.ini",   "/ini/townpos.ini",   "/ini/shipdata.ini",  "/ini/tradesystem.ini", "/ini/seamapdata.ini",
    "/ini/cameradata.ini", "/ini/playerdata.ini", "/ini/gameplay.ini",  "/ini/buildings.ini",   "/ini/seabattle.ini",
    "/ini/obstacles.ini",  "/ini/research.ini",  "/ini/townbattle.ini", "/ini/missions.ini",    "/ini/weather.ini",
    "/ini/hideout.ini",    "/ini/expedition.ini", "/ini/history.ini",   "/ini/highway.ini",
};

DataMgrHandle::DataMgrHandle() = default;

DataMgrHandle::~DataMgrHandle() = default;

// Only looks the paths up and reads no content, so a source that is present here can still turn
// out empty later.
bool DataMgrHandle::allSourcesPresent()
{
    const Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr) {
        return false;
    }
    for (const char* path : kSourcePaths) {
        if (root->findNodeByHash(Core::hashString(0, path)) == nullptr) {
            return false;
        }
    }
    return true;
}

Core::RefPtr<Core::Buffer> DataMgrHandle::generateData()
{
    if (m_phase == RequestSources) {
        // Moved on before requesting, so the sources are requested once however often the function
        // is called.
        m_phase = ReadTownList;
        for (std::size_t source = 0; source < kSourceCount; ++source) {
            m_sources[source] = requestRuleFile(kSourcePaths[source]);
        }
    }
    // Waits for all the sources, though the next phase needs only two of them; the later phases
    // can then use the rest without a check of their own.
    for (const auto& source : m_sources) {
        if (!ruleFileSettled(source)) {
            return {};
        }
    }

    switch (m_phase) {
    case ReadTownList: {
        m_data = Core::RefPtr<DataMgr>::adopt(new DataMgr());
        // Owns the buffers that the text views point into, so it must outlive the call that reads
        // them.
        std::array<Core::RefPtr<Core::Buffer>, kSourceCount> held;
        readTownSources(*m_data, sourceTexts(held));
        m_phase = RequestTownMaps;
        return {};
    }
    case RequestTownMaps:
        // Possible only now that the towns are known. The file number is the town index, and
        // pushing in ascending order makes m_townMaps[i] the map of town i.
        for (std::size_t town = 0; town < m_data->towns.size(); ++town) {
            char path[32];
            std::snprintf(path, sizeof(path), kTownMapPath, static_cast<int>(town));
            m_townMaps.push_back(requestRuleFile(path));
        }
        m_phase = AwaitTownMaps;
        return {};
    case AwaitTownMaps:
        for (const auto& townMap : m_townMaps) {
            if (!ruleFileSettled(townMap)) {
                return {};
            }
        }
        // Falls through so that the call that finds the last map settled also delivers the cache.
        m_phase = Build;
        [[fallthrough]];
    case Build:
        return build();
    default:
        return {};
    }
}

namespace {

// Parses a source's text into the document; false (the document empty) when the source is missing.
bool parse(std::string_view text, Core::IniDocument& document)
{
    // Cleared even when the source is missing, so that values of the file parsed before cannot be
    // read as this one's.
    document.clear();
    // A view without data is how sourceTexts and build mark a missing source.
    if (text.data() == nullptr) {
        return false;
    }
    document.parse(text.size(), text.data());
    return true;
}

} // namespace

void DataMgrHandle::readTownSources(DataMgr& data, SourceTexts sources)
{
    Core::IniDocument document;
    // Made once over the document: after each parse it serves the values of the newest source.
    const IniValues ini(document);
    // Without the town list the cache would hold no towns: the report names the file missing.
    if (!parse(sources[TownList], document)) {
        CORE_ERROR(DataMgr::kRuleTableErrorCode, "Shared::DataMgrHandle::generateData",
                   "%s is missing or empty: %s cannot be built", kSourcePaths[TownList], DataMgr::kCachePath);
    }
    TownListReader::readTownList(data, ini);
    // The countryways are in the town list too, so they must be read before the details replace
    // the document, and after the towns, whose number they are given.
    data.landRoutes.readCountryways(ini, data.towns.size());
    if (parse(sources[TownDetails], document)) {
        TownListReader::readTownDetails(data, ini);
    }
}

void DataMgrHandle::readTownMaps(DataMgr& data, std::span<const std::string_view> townMaps)
{
    Core::IniDocument document;
    const IniValues ini(document);
    // The table is told the number of towns before the first map is read, and finish follows the
    // last.
    data.townMaps.prepare(static_cast<std::uint32_t>(townMaps.size()));
    for (std::size_t town = 0; town < townMaps.size(); ++town) {
        // Unlike the optional tables, every town must have its map: one missing map is a fatal
        // report with the town's index.
        if (!parse(townMaps[town], document)) {
            CORE_ERROR(kTownMapErrorCode, "Shared::DataMgrHandle::generateData", "Missing townmap data for town %d",
                       static_cast<int>(town));
        }
        data.townMaps.read(ini, static_cast<std::uint32_t>(town));
    }
    data.townMaps.finish();
}

// Reads the sources that follow the town files into their tables. A missing source is skipped
// without a report and leaves its table as it was, in a fresh DataMgr at the defaults. The order
// matters where two sources touch one table, as the ship data and the sea battle do.
void DataMgrHandle::readTableSources(DataMgr& data, SourceTexts sources)
{
    Core::IniDocument document;
    const IniValues ini(document);
    if (parse(sources[ShipData], document)) {
        ShipTypeReader::readShipTypes(data, ini);
    }
    if (parse(sources[TradeSystem], document)) {
        // One source feeds two tables: prices and trade system are read from the same document.
        data.goodsPrices.read(ini);
        data.tradeSystem.read(ini);
    }
    if (parse(sources[SeaMapMovement], document)) {
        data.seaMapMovement.read(ini);
    }
    if (parse(sources[CameraViews], document)) {
        data.cameraViews.read(ini);
    }
    if (parse(sources[PlayerData], document)) {
        data.rankRequirements.read(ini);
    }
    if (parse(sources[GamePlay], document)) {
        data.gameRules.read(ini);
    }
    if (parse(sources[Buildings], document)) {
        data.buildings.read(ini);
    }
    // Leaves the largest gun count that the ship types gave it.
    if (parse(sources[SeaBattle], document)) {
        data.seaBattle.read(ini);
    }
    if (parse(sources[Obstacles], document)) {
        data.obstacleAssets = ObstacleAsset::read(ini);
    }
    if (parse(sources[Research], document)) {
        data.upgradeTables.read(ini);
    }
    if (parse(sources[TownBattle], document)) {
        data.townBattle.read(ini);
    }
    if (parse(sources[Missions], document)) {
        MissionData::readAll(data.missions, ini);
        // The index is not stored in the cache, so this one serves only this object; loading
        // rebuilds it from the mission list.
        data.rebuildMissionIndex();
    }
    if (parse(sources[Weather], document)) {
        data.weatherKinds.read(ini);
    }
    if (parse(sources[Hideouts], document)) {
        data.hideoutSites = HideoutSite::read(ini);
    }
    if (parse(sources[Expeditions], document)) {
        data.regions.read(ini);
    }
    if (parse(sources[History], document)) {
        data.chronicle.read(ini);
    }
    if (parse(sources[Highways], document)) {
        // Adds to the table that already took the countryways from the town list in an earlier
        // phase.
        data.landRoutes.readHighways(ini);
    }
}

std::array<std::string_view, DataMgrHandle::kSourceCount>
DataMgrHandle::sourceTexts(std::array<Core::RefPtr<Core::Buffer>, kSourceCount>& held) const
{
    std::array<std::string_view, kSourceCount> texts;
    for (std::size_t source = 0; source < kSourceCount; ++source) {
        // Without content the buffer reference stays null and the text stays a view without data,
        // which parse reports as missing.
        if (ruleFileHasContent(m_sources[source])) {
            held[source] = m_sources[source]->buffer();
        }
        if (held[source]) {
            texts[source] = std::string_view(held[source]->data(), held[source]->size());
        }
    }
    return texts;
}

Core::RefPtr<Core::Buffer> DataMgrHandle::build()
{
    // Both lists run by town index. The first keeps the buffers alive while the views in the
    // second are parsed.
    std::vector<Core::RefPtr<Core::Buffer>> heldMaps(m_townMaps.size());
    std::vector<std::string_view> townMaps(m_townMaps.size());
    for (std::size_t town = 0; town < m_townMaps.size(); ++town) {
        if (ruleFileHasContent(m_townMaps[town])) {
            heldMaps[town] = m_townMaps[town]->buffer();
        }
        if (heldMaps[town]) {
            townMaps[town] = std::string_view(heldMaps[town]->data(), heldMaps[town]->size());
        }
    }
    readTownMaps(*m_data, townMaps);

    std::array<Core::RefPtr<Core::Buffer>, kSourceCount> held;
    readTableSources(*m_data, sourceTexts(held));
    // Wraps the serialized bytes, version byte first, in the form that DataMgr::loadCache reads
    // back.
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(m_data->saveCache()));
}

} // namespace Shared
