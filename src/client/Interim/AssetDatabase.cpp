/*
 * Logs its construction and keeps the pointer to the effect system last handed to it, which may be
 * null.
 */
#include "client/Interim/AssetDatabase.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/EffectSystem.h"

namespace Components {

AssetDatabase::AssetDatabase(Render::Device*) { Client::Interim::logCall("AssetDatabase::AssetDatabase"); }

AssetDatabase::~AssetDatabase() = default;

void AssetDatabase::setEffectSystem(EffectSystem* effects) { m_effects = effects; }

} // namespace Components
