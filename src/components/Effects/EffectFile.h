#pragma once
// The binary ".effect" file: the system record (224 bytes), the force count and force records
// (128 bytes each), the emitter count and emitter records (160 bytes each) and the animator record
// (68 bytes); little-endian, field by field, every byte not named zero. Name slots hold at most 63
// characters and a terminator; the 32-bit name-reference slots are written as zero.
#include "render/Particles/ParticleData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Components {

struct EffectFile {
    static constexpr std::size_t kSystemBytes = 224;
    static constexpr std::size_t kForceBytes = 128;
    static constexpr std::size_t kEmitterBytes = 160;
    static constexpr std::size_t kAnimatorBytes = 68;
    static constexpr std::size_t kNameSlot = 64;
    static constexpr std::size_t kMaxNameLength = kNameSlot - 1;

    Render::ParticleSystemRecord system;
    std::vector<Render::ParticleForceRecord> forces;
    std::vector<Render::ParticleEmitterRecord> emitters;
    Render::ParticleAnimatorRecord animator;

    // 300 + 128 N + 160 M bytes.
    std::vector<char> write() const;

    // The file of the bytes, or why not (in `error`): the bytes end before a record or a count
    // says, a name fills its slot without a terminator, or bytes follow the animator record.
    // Nothing is read past the bytes.
    static std::optional<EffectFile> read(const char* bytes, std::size_t size, std::string& error);
};

} // namespace Components
