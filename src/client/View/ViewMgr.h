#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "render/Camera.h"

#include <cstdint>
#include <vector>

namespace Components {
class RenderMeshComponent;
} // namespace Components

namespace Render {
class TimeParameter;
} // namespace Render

namespace Client {

class ClientData;
class GameCam;
class NoSimView;
class ObjectView;
class ScaledTimeParameter;
class View;

// The client's owner of everything drawn in three dimensions: the view without a simulation,
// the three game views while a game is loaded, the object previews of the GUI screens and the
// two frame-time parameters every view binds. Once at start-up it places the towns on the world
// map from the world-map asset. The state manager switches the current view. Main thread only.
class ViewMgr {
public:
    static constexpr const char* kWorldMapAsset = "worldmapasset";
    // The current kinds.
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kNoSim = 1;
    static constexpr std::int32_t kTown = 2;
    static constexpr std::int32_t kSeaMap = 3;
    static constexpr std::int32_t kSeaBattle = 4;
    // Only this many leading characters of a node's name are compared with "town%02d".
    static constexpr std::size_t kTownNodeCompared = 6;

    ViewMgr();
    virtual ~ViewMgr();
    ViewMgr(const ViewMgr&) = delete;
    ViewMgr& operator=(const ViewMgr&) = delete;

    // Polled each frame until true: the world-map asset places the towns over two calls at
    // least, then the view without a simulation and the time parameters are made.
    bool init(ClientData* client);
    // The incremental world-asset step of init.
    bool findWorldAssets(ClientData* client);
    // Undoes init.
    void release();

    // true: makes the three game views; false: releases them and leaves no view current,
    // without the current view's leave.
    virtual void setGameViews(bool create);
    void createMainViews();
    void releaseMainViews();

    // Each switches to its view (leave the current one, enter the new one, even when it is the
    // same); nothing when that view does not exist.
    virtual void enterNoSimView();
    virtual void enterTownView();
    virtual void enterSeaMapView();
    virtual void enterSeaBattleView();

    // A preview of a GUI screen, held until the game views go.
    Core::RefPtr<ObjectView> addObjectView(const char* passName, const char* colourTargetPath,
                                           const char* depthTargetPath, GameCam* camera);
    // Takes the preview out of the list (its screen closed); false when it is not there.
    bool removeObjectView(ObjectView* preview);

    // Per frame: the current view, then the previews.
    void update(float time);
    void render();

    // The current view's conversions; false, the output untouched, without one.
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map);
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world);
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen);
    // Where a sound at the position plays: the current view's world position of it (the
    // position itself without a view).
    virtual Database::Vector4 soundPosition(const Database::Vector4& position);

    bool isInitialised() const { return m_client != nullptr; }
    View* currentView() const { return m_current.get(); }
    virtual std::int32_t currentKind() const { return m_currentKind; }
    NoSimView* noSimView() const { return m_noSimView.get(); }
    View* seaMapView() const { return m_seaMapView.get(); }
    View* townView() const { return m_townView.get(); }
    View* seaBattleView() const { return m_seaBattleView.get(); }
    const std::vector<Core::RefPtr<ObjectView>>& objectViews() const { return m_objectViews; }
    Render::TimeParameter* timeParameter() const { return m_timeParameter.get(); }
    ScaledTimeParameter* scaledTimeParameter() const { return m_scaledTimeParameter.get(); }
    // The towns' world positions by town index, placed once from the world map.
    const std::vector<Render::Vector4>& townPositions() const { return m_townPositions; }

protected:
    // The game view of a kind (town, sea map, sea battle), not yet initialised.
    virtual Core::RefPtr<View> makeMainView(std::int32_t kind);
    // Leaves the current view and enters this one as the current one of the kind.
    void enter(const Core::RefPtr<View>& view, std::int32_t kind);

private:
    void placeTowns(ClientData& client);

    ClientData* m_client = nullptr;
    // Held counted, so that views released or replaced while current are never reached freed.
    Core::RefPtr<View> m_current;
    std::int32_t m_currentKind = kNone;
    Core::RefPtr<NoSimView> m_noSimView;
    Core::RefPtr<View> m_seaMapView;
    Core::RefPtr<View> m_townView;
    Core::RefPtr<View> m_seaBattleView;
    std::vector<Core::RefPtr<ObjectView>> m_objectViews;
    Core::RefPtr<Render::TimeParameter> m_timeParameter;
    Core::RefPtr<ScaledTimeParameter> m_scaledTimeParameter;
    Core::RefPtr<Components::RenderMeshComponent> m_worldMapMesh;
    std::vector<Render::Vector4> m_townPositions;
};

} // namespace Client
