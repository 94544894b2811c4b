#pragma once

namespace Render {
class ParticleSystemMgr;
} // namespace Render

namespace Client {

// Gives the manager's factory the client's animators: leaves (type 1) and bow waves (type 3).
void registerParticleAnimators(Render::ParticleSystemMgr& manager);

} // namespace Client
