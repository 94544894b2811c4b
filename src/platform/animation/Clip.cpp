/*
 * Stores an animation as flat arrays of floats, key after key, and samples it at a given time.
 * sample has keySpan turn the time into two neighbouring keys and a fraction, then blends the
 * values of each track between them. The index arithmetic relies on the arrays holding exactly
 * keys times tracks entries, which both the constructor and load check. load also holds the counts
 * against the bytes left before it allocates.
 */
#include "platform/animation/Clip.h"

#include "core/Report.h"
#include "platform/animation/ArchiveChecks.h"
#include "services/serialization/TypeInfo.h"

#include <cmath>

namespace anim {

namespace {

constexpr const char* kLoadFunction = "anim::Clip::load";

// Where the time falls between the keys: the earlier key and the fraction towards the next.
struct KeySpan {
    // Where there is nothing to blend, both name the same key and the fraction is 0, so a caller
    // may read both without a test.
    std::uint32_t first;
    std::uint32_t second;
    float fraction;
};

KeySpan keySpan(float time, float duration, std::uint32_t keys)
{
    // Also catches a NaN time or duration, which fails any comparison. A single key, or a clip of
    // no length, yields its first key at any time.
    if (keys < 2 || !(duration > 0.0f) || !(time > 0.0f)) {
        return {0, 0, 0.0f};
    }
    if (time >= duration) {
        return {keys - 1, keys - 1, 0.0f};
    }
    // Five keys over 2 seconds lie 0.5 apart: time 0.75 gives 0.75 / 2 * 4 = 1.5, so keys 1 and 2
    // with fraction 0.5.
    const float position = time / duration * static_cast<float>(keys - 1);
    auto first = static_cast<std::uint32_t>(position);
    // Rounding can lift the position to the last key although the time is below the duration;
    // first + 1 would then lie past the end.
    if (first >= keys - 1) {
        return {keys - 1, keys - 1, 0.0f};
    }
    return {first, first + 1, position - static_cast<float>(first)};
}

} // namespace

Clip::Clip(float duration, int transformTracks, int floatTracks, int keyCount, const std::vector<QsTransform>& transforms,
           std::vector<float> floats)
    : m_duration(duration),
      m_transformTracks(static_cast<std::uint32_t>(transformTracks)),
      m_floatTracks(static_cast<std::uint32_t>(floatTracks)),
      m_keys(static_cast<std::uint32_t>(keyCount)),
      m_floatValues(std::move(floats))
{
    if (transforms.size() != m_keys * std::size_t{m_transformTracks} ||
        m_floatValues.size() != m_keys * std::size_t{m_floatTracks}) {
        CORE_ERROR(kKitErrorCode, "anim::Clip::Clip", "%s", "key values do not match the tracks");
    }
    m_transformValues.reserve(transforms.size() * kTransformFloats);
    for (const QsTransform& t : transforms) {
        // The w of translation and scale is not stored; key puts back 0 and 1. The order here has
        // to match the indices read there.
        for (const float value : {t.translation.x, t.translation.y, t.translation.z, t.rotation.v.x, t.rotation.v.y,
                                  t.rotation.v.z, t.rotation.v.w, t.scale.x, t.scale.y, t.scale.z}) {
            m_transformValues.push_back(value);
        }
    }
}

QsTransform Clip::key(int key, int track) const
{
    // With 3 tracks, key 2 of track 1 starts at float (2 * 3 + 1) * 10 = 70. Neither index is
    // checked, so both must be in range.
    const float* f =
        m_transformValues.data() +
        (static_cast<std::size_t>(key) * m_transformTracks + static_cast<std::size_t>(track)) * kTransformFloats;
    QsTransform t;
    t.translation = {f[0], f[1], f[2], 0.0f};
    t.rotation.v = {f[3], f[4], f[5], f[6]};
    t.scale = {f[7], f[8], f[9], 1.0f};
    return t;
}

void Clip::sample(float time, std::span<QsTransform> transforms, std::span<float> floats) const
{
    if (m_keys == 0 || (m_transformTracks == 0 && m_floatTracks == 0)) {
        return;
    }
    const KeySpan span = keySpan(time, m_duration, m_keys);
    const std::size_t tracks = transforms.size() < m_transformTracks ? transforms.size() : m_transformTracks;
    for (std::size_t t = 0; t < tracks; ++t) {
        const QsTransform a = key(static_cast<int>(span.first), static_cast<int>(t));
        // Exactly on a key, the second key is not needed; the stored rotation is still normalised,
        // as the file may hold one that is not of unit length.
        if (span.fraction == 0.0f) {
            transforms[t] = a;
            transforms[t].normalise();
        } else {
            transforms[t] = interpolate(a, key(static_cast<int>(span.second), static_cast<int>(t)), span.fraction);
        }
    }
    const std::size_t values = floats.size() < m_floatTracks ? floats.size() : m_floatTracks;
    for (std::size_t f = 0; f < values; ++f) {
        const float a = m_floatValues[std::size_t{span.first} * m_floatTracks + f];
        const float b = m_floatValues[std::size_t{span.second} * m_floatTracks + f];
        floats[f] = a + (b - a) * span.fraction;
    }
}

void Clip::load(Serialization::BinaryInArchive& in)
{
    std::vector<float>().swap(m_transformValues);
    std::vector<float>().swap(m_floatValues);
    m_duration = in.loadScalar<float>();
    m_transformTracks = in.loadScalar<std::uint32_t>();
    m_floatTracks = in.loadScalar<std::uint32_t>();
    m_keys = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return;
    }
    if (!std::isfinite(m_duration) || m_duration < 0.0f) {
        refuseMalformed(in, kLoadFunction, "clip duration is not a time");
        return;
    }
    if (m_keys == 0 && (m_transformTracks != 0 || m_floatTracks != 0)) {
        refuseMalformed(in, kLoadFunction, "clip tracks without keys");
        return;
    }
    // Every key holds every track: the tracks must fit the bytes left before they are multiplied.
    const std::uint64_t left = in.remaining();
    // Widened before multiplying: two 32-bit counts at 40 and 4 bytes each stay far below the
    // 64-bit limit.
    const std::uint64_t keyBytes =
        std::uint64_t{m_transformTracks} * kTransformFloats * 4 + std::uint64_t{m_floatTracks} * 4;
    // Dividing avoids the product of keys and keyBytes, which could overflow. Two transform tracks
    // and one float track take 84 bytes per key, so 850 bytes left allow at most 10 keys.
    if (keyBytes > left || (keyBytes != 0 && m_keys > left / keyBytes)) {
        in.refuse(Serialization::LoadError::CountTooLarge, kKitErrorCode, kLoadFunction,
                  "key count larger than the data left");
        return;
    }

    const auto readValues = [&](std::vector<float>& values, std::uint64_t expected) {
        in.loadScalar<std::uint8_t>();
        const std::uint32_t count = readCheckedCount(in, 4, kLoadFunction, "key count larger than the data left");
        if (in.failed()) {
            return;
        }
        // The count stored with the list is redundant and has to agree with the header; the
        // comparison is made in 64 bits, so a large product is not cut short.
        if (count != expected) {
            refuseMalformed(in, kLoadFunction, "key values do not match the tracks");
            return;
        }
        values.resize(count);
        for (float& value : values) {
            value = in.loadScalar<float>();
        }
    };
    readValues(m_transformValues, std::uint64_t{m_keys} * m_transformTracks * kTransformFloats);
    if (!in.failed()) {
        readValues(m_floatValues, std::uint64_t{m_keys} * m_floatTracks);
    }
    if (in.failed()) {
        // Counts and values go together: with no keys left, sample returns before it indexes the
        // emptied arrays.
        m_transformTracks = 0;
        m_floatTracks = 0;
        m_keys = 0;
        m_transformValues.clear();
        m_floatValues.clear();
    }
}

} // namespace anim
