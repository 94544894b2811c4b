/*
 * Logs its construction and keeps a counted reference to the effect system it is given; the device
 * argument is not used.
 */
#include "components/Interim/AssetDatabase.h"

#include "components/Interim/EffectSystem.h"
#include "render/Interim/CallLog.h"

namespace Components::Interim {

AssetDatabase::AssetDatabase(Render::Device*) { Render::Interim::logCall("AssetDatabase::AssetDatabase"); }

AssetDatabase::~AssetDatabase() = default;

void AssetDatabase::setEffectSystem(EffectSystem* effects) { m_effects = effects; }

} // namespace Components::Interim
