// Calls into parts of the scene components that are not built yet. Each body does no work and
// names the behaviour it stands for; the code that builds the real thing replaces it here.
#include "components/Asset/AssetDatabase.h"

namespace Components {

// The particle unit's material slot (the effect system): particle units take no asset
// material yet.
void AssetDatabase::createEffectUnit(const AssetMaterial&, Render::Device*, Render::ParticleUnit&) {}

} // namespace Components
