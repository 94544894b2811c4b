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
#include "shared/Data/Files/TownListReader.h"

#include <cstdio>

namespace Shared {

const std::array<const char*, DataMgrHandle::kSourceCount> DataMgrHandle::kSourcePaths = {
    "/ini/townlist.ini",   "/ini/townpos.ini",   "/ini/shipdata.ini",  "/ini/tradesystem.ini", "/ini/seamapdata.ini",
    "/ini/cameradata.ini", "/ini/playerdata.ini", "/ini/gameplay.ini",  "/ini/buildings.ini",   "/ini/seabattle.ini",
    "/ini/obstacles.ini",  "/ini/research.ini",  "/ini/townbattle.ini", "/ini/missions.ini",    "/ini/weather.ini",
    "/ini/hideout.ini",    "/ini/expedition.ini", "/ini/history.ini",   "/ini/highway.ini",
};

namespace {

// The general manager's resource of the path, asked to load; none when the tree has no such file.
Core::RefPtr<Core::GenericResource> requestFile(const char* path)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    if (manager == nullptr) {
        return {};
    }
    Core::RefPtr<Core::ResourceBase> resource = manager->getResource(Core::hashString(0, path));
    if (!resource) {
        return {};
    }
    resource->requestLoad();
    return Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
}

// Loaded, or given up: a file that cannot be read (an empty one among them) counts as missing,
// so that it cannot hold the build up for ever.
bool settled(const Core::RefPtr<Core::GenericResource>& resource)
{
    return !resource || resource->isLoaded() || resource->hasFailed();
}

bool hasContent(const Core::RefPtr<Core::GenericResource>& resource) { return resource && resource->isLoaded(); }

} // namespace

DataMgrHandle::DataMgrHandle() = default;

DataMgrHandle::~DataMgrHandle() = default;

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
        m_phase = ReadTownList;
        for (std::size_t source = 0; source < kSourceCount; ++source) {
            m_sources[source] = requestFile(kSourcePaths[source]);
        }
    }
    for (const auto& source : m_sources) {
        if (!settled(source)) {
            return {};
        }
    }

    switch (m_phase) {
    case ReadTownList: {
        m_data = Core::RefPtr<DataMgr>::adopt(new DataMgr());
        Core::IniDocument document;
        const IniValues ini(document);
        if (parseSource(TownList, document)) {
            TownListReader::readTownList(*m_data, ini);
        }
        if (parseSource(TownDetails, document)) {
            TownListReader::readTownDetails(*m_data, ini);
        }
        m_phase = RequestTownMaps;
        return {};
    }
    case RequestTownMaps:
        for (std::size_t town = 0; town < m_data->towns.size(); ++town) {
            char path[32];
            std::snprintf(path, sizeof(path), kTownMapPath, static_cast<int>(town));
            m_townMaps.push_back(requestFile(path));
        }
        m_phase = AwaitTownMaps;
        return {};
    case AwaitTownMaps:
        for (const auto& townMap : m_townMaps) {
            if (!settled(townMap)) {
                return {};
            }
        }
        m_phase = Build;
        [[fallthrough]];
    case Build:
        return build();
    default:
        return {};
    }
}

bool DataMgrHandle::parseSource(std::size_t source, Core::IniDocument& document) const
{
    document.clear();
    if (!hasContent(m_sources[source])) {
        return false;
    }
    const Core::RefPtr<Core::Buffer> bytes = m_sources[source]->buffer();
    if (!bytes) {
        return false;
    }
    document.parse(bytes->size(), bytes->data());
    return true;
}

Core::RefPtr<Core::Buffer> DataMgrHandle::build()
{
    for (std::size_t town = 0; town < m_townMaps.size(); ++town) {
        if (!hasContent(m_townMaps[town])) {
            CORE_ERROR(kTownMapErrorCode, "Shared::DataMgrHandle::generateData", "Missing townmap data for town %d",
                       static_cast<int>(town));
        }
    }

    Core::IniDocument document;
    const IniValues ini(document);
    if (parseSource(TradeSystem, document)) {
        m_data->tradeSystem.read(ini);
    }
    if (parseSource(Buildings, document)) {
        m_data->buildings.read(ini);
    }

    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(m_data->saveCache()));
}

} // namespace Shared
