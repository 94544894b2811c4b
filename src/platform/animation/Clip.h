#pragma once
#include "core/ReferencedObject.h"
#include "platform/animation/QsTransform.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace anim {

// An animation: transform tracks and float tracks sampled at evenly spaced keys, the first at
// time 0 and the last at the duration; between two keys the values are interpolated.
// Archived as a shared object (type "anim::Clip"), body:
//   f32 duration (seconds), u32 T transform tracks, u32 F float tracks, u32 K keys,
//   u8 0, u32 K × T × 10, per key per track: translation x y z, rotation x y z w, scale x y z,
//   u8 0, u32 K × F, per key per float track its value.
// Clip files are the game's own data: a duration that is not a finite number at or above 0,
// tracks without keys, or counts that the bytes left cannot hold or that do not match end the
// load in a fatal report.
class Clip : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "anim::Clip";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = Clip;
    // Floats of one stored transform key.
    static constexpr std::uint32_t kTransformFloats = 10;

    Clip() = default;
    // Keys for the tracks: transforms key-major (key k, track t at k × tracks + t), floats alike.
    Clip(float duration, int transformTracks, int floatTracks, int keyCount, const std::vector<QsTransform>& transforms,
         std::vector<float> floats);

    float duration() const { return m_duration; }
    int transformTrackCount() const { return static_cast<int>(m_transformTracks); }
    int floatTrackCount() const { return static_cast<int>(m_floatTracks); }
    int keyCount() const { return static_cast<int>(m_keys); }
    QsTransform key(int key, int track) const;

    // The tracks at the time (clamped to 0 … duration): one transform per transform track and
    // one value per float track, as far as the spans reach.
    void sample(float time, std::span<QsTransform> transforms, std::span<float> floats) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (V::kLoads) {
            self.load(v.archive());
        } else {
            v.field(self.m_duration, self.m_transformTracks, self.m_floatTracks, self.m_keys);
            v.field(self.m_transformValues, self.m_floatValues);
        }
    }

private:
    void load(Serialization::BinaryInArchive& in);

    float m_duration = 0.0f;
    std::uint32_t m_transformTracks = 0;
    std::uint32_t m_floatTracks = 0;
    std::uint32_t m_keys = 0;
    std::vector<float> m_transformValues; // kTransformFloats per key and track
    std::vector<float> m_floatValues;
};

} // namespace anim
