#pragma once
// Stand-in for the asset database until the client reads the generated assets: it keeps its
// effect system and is ready at once.

#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

namespace Render {
class Device;
} // namespace Render

namespace Components {

class EffectSystem;

namespace Interim {

class AssetDatabase : public Core::ReferencedObjectUnchecked {
public:
    explicit AssetDatabase(Render::Device* device);
    ~AssetDatabase() override;

    void setEffectSystem(EffectSystem* effects);
    bool isReady() const { return true; }

    EffectSystem* effectSystem() const { return m_effects.get(); }

private:
    Core::RefPtr<EffectSystem> m_effects;
};

} // namespace Interim
} // namespace Components
