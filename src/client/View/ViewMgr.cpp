/*
 * Keeps one view current and passes the per-frame update, the drawing and the coordinate
 * conversions to it, with the object previews updated and drawn after it. init has to succeed
 * before game views can be made, because createMainViews hands them the client that init stores.
 * Each switch goes through enter, which pairs the old view's leave with the new view's enter.
 * m_current is a second counted reference beside the member that owns the view, so dropping a view
 * takes clearing both.
 */
#include "client/View/ViewMgr.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/NoSimView.h"
#include "client/View/ObjectView.h"
#include "client/View/ScaledTimeParameter.h"
#include "client/View/SeaBattleView.h"
#include "client/View/SeaMapView.h"
#include "client/View/TownView.h"
#include "client/View/View.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/RenderMeshComponent.h"
#include "render/TimeParameter.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Client {

ViewMgr::ViewMgr() = default;

ViewMgr::~ViewMgr() { release(); }

bool ViewMgr::init(ClientData* client)
{
    if (m_client != nullptr) {
        return true;
    }
    if (client == nullptr || !findWorldAssets(client)) {
        return false;
    }
    // Stored only after the towns are placed, since a set client is what makes init report success
    // on later polls.
    m_client = client;
    m_noSimView = Core::makeRef<NoSimView>();
    m_noSimView->init(client);
    m_timeParameter = Core::makeRef<Render::TimeParameter>(client->getDevice(), 1.0f);
    m_scaledTimeParameter = Core::makeRef<ScaledTimeParameter>(client);
    return true;
}

bool ViewMgr::findWorldAssets(ClientData* client)
{
    // The first successful lookup only creates the mesh and still returns false. A later call
    // finds it held, waits for its nodes, places the towns and drops it. Without a database, asset
    // or mesh group the next call looks again.
    if (!m_worldMapMesh) {
        Components::AssetDatabase* assets = client->getAssetDatabase();
        // Looked up without asking for the fallback: a missing world map keeps init failing.
        const Core::RefPtr<Components::Asset> asset =
            assets != nullptr ? assets->findAsset(kWorldMapAsset) : Core::RefPtr<Components::Asset>();
        if (asset && !asset->meshGroups.empty()) {
            m_worldMapMesh = Components::createRenderMeshComponent(asset->meshGroups.front(), client->getDevice());
        }
        return false;
    }
    if (m_worldMapMesh->nodeCount() == 0) {
        return false; // still loading
    }
    placeTowns(*client);
    m_worldMapMesh = nullptr;
    return true;
}

void ViewMgr::placeTowns(ClientData& client)
{
    const Simulation* simulation = client.getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    // Without a simulation or its rules the positions stay as they were, and findWorldAssets still
    // reports success.
    if (rules == nullptr) {
        return;
    }
    m_townPositions.assign(rules->towns.size(), Render::Vector4{});
    for (std::size_t i = 0; i < rules->towns.size(); ++i) {
        char name[16];
        // Town 7 gives "town07", which also matches a node called "town07_a" because only six
        // characters are compared. The remainder keeps the text at seven characters at most,
        // inside the buffer.
        std::snprintf(name, sizeof name, "town%02u", static_cast<unsigned>(i % 1000));
        const std::uint32_t nodes = m_worldMapMesh->nodeCount();
        // The node count stands for "not found", and the loop stops at the first match, so the
        // lowest node index wins.
        std::uint32_t found = nodes;
        for (std::uint32_t n = 0; n < nodes && found == nodes; ++n) {
            const char* nodeName = m_worldMapMesh->nodeName(n);
            if (nodeName != nullptr && std::strncmp(nodeName, name, kTownNodeCompared) == 0) {
                found = n;
            }
        }
        Render::Vector4& position = m_townPositions[i];
        if (found < nodes) {
            const kit::Matrix4& at = m_worldMapMesh->nodeMatrix(found);
            position = {at[12], at[13], at[14], at[15]};
        } else {
            const Shared::TownData& town = rules->towns[i];
            // No node has that name: approach values of 10 and 20 become (20, 5, -40, 1), the
            // second one running along negative z.
            position = {2.0f * static_cast<float>(static_cast<std::uint16_t>(town.approachX)), 5.0f,
                        -2.0f * static_cast<float>(static_cast<std::uint16_t>(town.approachY)), 1.0f};
        }
    }
}

void ViewMgr::release()
{
    m_timeParameter = nullptr;
    m_scaledTimeParameter = nullptr;
    if (m_noSimView) {
        m_noSimView->release();
        m_noSimView = nullptr;
    }
    m_client = nullptr;
    // No leave is sent to the current view here. m_current is cleared after the releases, so it
    // keeps its view alive while they run.
    releaseMainViews();
    m_current = nullptr;
    m_currentKind = kNone;
    m_worldMapMesh = nullptr;
}

void ViewMgr::setGameViews(bool create)
{
    if (create) {
        createMainViews();
        return;
    }
    releaseMainViews();
    m_current = nullptr;
    m_currentKind = kNone;
}

Core::RefPtr<View> ViewMgr::makeMainView(std::int32_t kind)
{
    switch (kind) {
    case kSeaMap: return Core::RefPtr<View>(Core::makeRef<SeaMapView>().get());
    case kTown: return Core::RefPtr<View>(Core::makeRef<TownView>().get());
    case kSeaBattle: return Core::RefPtr<View>(Core::makeRef<SeaBattleView>().get());
    default: return {};
    }
}

void ViewMgr::createMainViews()
{
    if (m_client == nullptr) {
        return;
    }
    // Views replaced here are not released: they drop what they hold when they go.
    m_seaMapView = makeMainView(kSeaMap);
    m_townView = makeMainView(kTown);
    m_seaBattleView = makeMainView(kSeaBattle);
    // Init runs only after the three members are set, so a view that looks up its siblings through
    // the manager can already find them. An override of makeMainView may return nothing, hence the
    // check.
    for (View* view : {m_seaMapView.get(), m_townView.get(), m_seaBattleView.get()}) {
        if (view != nullptr) {
            view->init(m_client);
        }
    }
}

void ViewMgr::releaseMainViews()
{
    for (View* view : {m_seaMapView.get(), m_townView.get(), m_seaBattleView.get()}) {
        if (view != nullptr) {
            view->release();
        }
    }
    m_seaMapView = nullptr;
    m_townView = nullptr;
    m_seaBattleView = nullptr;
    // Previews end with the game views, so setGameViews(false) and release both empty this list.
    for (const Core::RefPtr<ObjectView>& preview : m_objectViews) {
        preview->release();
    }
    m_objectViews.clear();
}

void ViewMgr::enter(const Core::RefPtr<View>& view, std::int32_t kind)
{
    if (!view) {
        return;
    }
    if (m_current) {
        m_current->leave();
    }
    // Set before the view's own enter, so code run from there already sees the new view and kind
    // as current.
    m_current = view;
    m_currentKind = kind;
    view->enter();
}

void ViewMgr::enterNoSimView() { enter(Core::RefPtr<View>(m_noSimView.get()), kNoSim); }
void ViewMgr::enterTownView() { enter(m_townView, kTown); }
void ViewMgr::enterSeaMapView() { enter(m_seaMapView, kSeaMap); }
void ViewMgr::enterSeaBattleView() { enter(m_seaBattleView, kSeaBattle); }

Core::RefPtr<ObjectView> ViewMgr::addObjectView(const char* passName, const char* colourTargetPath,
                                                const char* depthTargetPath, GameCam* camera)
{
    auto preview = Core::makeRef<ObjectView>();
    preview->init(m_client, passName, colourTargetPath, depthTargetPath, camera);
    m_objectViews.push_back(preview);
    return preview;
}

bool ViewMgr::removeObjectView(ObjectView* preview)
{
    const auto found = std::find_if(m_objectViews.begin(), m_objectViews.end(),
                                    [&](const Core::RefPtr<ObjectView>& held) { return held.get() == preview; });
    if (found == m_objectViews.end()) {
        return false;
    }
    // Drops just the list's reference without calling release; a caller still holding the preview
    // keeps it alive.
    m_objectViews.erase(found);
    return true;
}

void ViewMgr::update(float time)
{
    if (m_current) {
        m_current->update(time);
    }
    // Walks the list in place, so a preview must not add or remove previews during its update; the
    // same holds in render.
    for (const Core::RefPtr<ObjectView>& preview : m_objectViews) {
        preview->update(time);
    }
}

void ViewMgr::render()
{
    if (m_current) {
        m_current->render();
    }
    for (const Core::RefPtr<ObjectView>& preview : m_objectViews) {
        preview->render();
    }
}

bool ViewMgr::worldToMap(const Render::Vector4& world, Render::Vector4& map)
{
    return m_current && m_current->worldToMap(world, map);
}

bool ViewMgr::mapToWorld(const Render::Vector4& map, Render::Vector4& world)
{
    return m_current && m_current->mapToWorld(map, world);
}

bool ViewMgr::projectToScreen(const Render::Vector4& world, Render::Vector4& screen)
{
    return m_current && m_current->projectToScreen(world, screen);
}

Database::Vector4 ViewMgr::soundPosition(const Database::Vector4& position)
{
    Render::Vector4 world;
    // Fails without a current view and also when that view cannot convert; either way the
    // unconverted position is used.
    if (!mapToWorld({position.x, position.y, position.z, position.w}, world)) {
        return position;
    }
    return {world.x, world.y, world.z, world.w};
}

} // namespace Client
