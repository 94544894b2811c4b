#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/kit/Rand15.h"
#include "render/VectorParameter.h"

#include <cstdint>

namespace Client {

class ClientData;

// The building cursor of the town view: the ghost model of the building the player is placing,
// following the construction proxy's placement, tinted green where the building may stand and
// red where it may not. The model is rebuilt only when the building type or the alternative
// model changes; otherwise the cursor only moves and retints.
class CursorComponent final : public LogicInterface {
public:
    static constexpr const char* kClassName = "CursorComponent";
    static constexpr std::int32_t kLogicType = kCursor;
    // The building type of the decorations; types above it have no model ("invalid").
    static constexpr std::int32_t kDecoration = 50;
    static constexpr const char* kTintName = "g_selectionColor";
    static constexpr const char* kFallbackAsset = "invalid";

    // The generator gives the starting times of the skeletons of animated models; without one the
    // cursor uses its own.
    CursorComponent(std::int32_t buildingType, ClientData* client, kit::Rand15* random = nullptr);
    ~CursorComponent() override;

    // The container's timer and the owner's position messages.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;
    // Timer: the first tick with render units puts the tint on them (and switches the first
    // particle system off); the later ones update. Position: the flat-transform parameter.
    void onMessage(const Core::Message& message) override;

    std::int32_t logicType() const override { return kLogicType; }
    void place() override { update(); }
    // Follows the construction proxy's placement while it is active.
    void update() override;
    // The model of the building type for the current town's region: render mesh and, for an
    // animated asset, its own skeleton; none when the asset cannot be built.
    void rebuildModel();

    std::int32_t buildingType() const { return m_buildingType; }
    bool alternate() const { return m_alternate; }
    bool tintApplied() const { return m_tintApplied; }
    // Null until the first tick with render units.
    Render::VectorParameter* tint() const { return m_tint.get(); }

private:
    std::int32_t m_buildingType;
    std::uint8_t m_variant = 0;
    ClientData* m_client;
    bool m_alternate = true;
    bool m_tintApplied = false;
    Core::RefPtr<Render::VectorParameter> m_tint;
    kit::Rand15 m_ownRandom;
    kit::Rand15* m_random;
};

} // namespace Client
