/*
 * Skins vertices on the processor with SSE: each 64-byte source vertex is moved by the weighted
 * sum of two bone matrices and written as eight half floats. skin does this in one pass with both
 * buffers locked, using weighted for the bones and writeHalf, which converts through toHalf, for
 * the output. createTarget makes a buffer of the output channels for skin to fill.
 */
#include "render/Skinner_Dx9_S32.h"

#include "render/Device.h"
#include "render/VertexBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

namespace Render {

namespace {

// Byte offsets within a source vertex.
constexpr std::size_t kPositionOffset = 0;
// Of the 64 bytes, skin also reads two carried floats (24 to 31), two weights (44 to 51) and two
// bone indices (60 and 61); the carried floats change only by the conversion to half.
constexpr std::size_t kNormalOffset = 12;
constexpr std::size_t kCarriedOffset = 24;
constexpr std::size_t kWeightsOffset = 44;
constexpr std::size_t kIndicesOffset = 60;

float readFloat(const std::uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void writeHalf(std::uint8_t* at, float value)
{
    const std::uint16_t half = Skinner_Dx9_S32::toHalf(value);
    at[0] = static_cast<std::uint8_t>(half);
    at[1] = static_cast<std::uint8_t>(half >> 8);
}

// The rows of a weighted bone, or four zero rows for a bone past the list.
struct WeightedBone {
    __m128 rows[4];
};

WeightedBone weighted(std::span<const float> bones, std::uint32_t index, float weight)
{
    WeightedBone made;
    const std::size_t count = bones.size() / Skinner_Dx9_S32::kFloatsPerBone;
    // Zero rows add nothing to the sum, so the vertex then follows its other bone alone, at that
    // bone's own weight.
    if (index >= count) {
        for (__m128& row : made.rows) {
            row = _mm_setzero_ps();
        }
        return made;
    }
    const float* bone = bones.data() + std::size_t{index} * Skinner_Dx9_S32::kFloatsPerBone;
    const __m128 w = _mm_set1_ps(weight);
    for (std::size_t row = 0; row < 4; ++row) {
        made.rows[row] = _mm_mul_ps(w, _mm_loadu_ps(bone + row * 4));
    }
    return made;
}

} // namespace

Core::ReferencedObject* Skinner_Dx9_S32::createObject(Device*, std::uint32_t) { return new Skinner_Dx9_S32(); }

std::uint16_t Skinner_Dx9_S32::toHalf(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u) {
        // NaN stays NaN (a quiet one, with the top mantissa bits kept).
        return static_cast<std::uint16_t>(sign | 0x7E00u | ((magnitude >> 13) & 0x3FFu));
    }
    if (magnitude >= 0x47800000u) {
        return static_cast<std::uint16_t>(sign | 0x7C00u); // 65536 and beyond, and infinity
    }
    const std::uint32_t exponent = magnitude >> 23;
    if (exponent < 113) {
        // Below the smallest normal half: a multiple of 2^-24, rounded to even.
        if (exponent < 102) {
            // Below 2^-25, less than half the smallest step, so the result is a zero that keeps
            // its sign.
            return sign;
        }
        const std::uint32_t full = (magnitude & 0x7FFFFFu) | 0x800000u;
        // The value is full * 2^(exponent - 150), so counting it in steps of 2^-24 drops 126 -
        // exponent bits. For 2^-15 the exponent is 112, the shift 14 and the result 0x800000 >> 14
        // = 0x200.
        const std::uint32_t shift = 126 - exponent;
        std::uint32_t half = full >> shift;
        const std::uint32_t rest = full & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0)) {
            ++half;
        }
        return static_cast<std::uint16_t>(sign | half);
    }
    // Takes 112 off the exponent field, which turns the bias of 127 into 15, and drops 13 mantissa
    // bits: 1.0 is 0x3F800000 and becomes 0x3C00.
    std::uint32_t half = (magnitude - 0x38000000u) >> 13;
    const std::uint32_t rest = magnitude & 0x1FFFu;
    // Ties go to the even value: 65520 gives the odd 0x7BFF with a rest of exactly 0x1000, so it
    // rounds up to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) {
        ++half; // may carry into the exponent, up to infinity
    }
    return static_cast<std::uint16_t>(sign | half);
}

void Skinner_Dx9_S32::skin(VertexBuffer* source, VertexBuffer* target, std::span<const float> bones)
{
    if (source == nullptr || target == nullptr || source->stride() == 0) {
        return;
    }
    const std::uint32_t size = source->size();
    // Each vertex is read as 64 bytes: no more vertices than the source's bytes hold.
    const std::uint32_t count = std::min(size / source->stride(), size / kSourceStride);
    if (count == 0) {
        return;
    }
    const auto* from = static_cast<const std::uint8_t*>(source->lock(0, 0, VertexBuffer::kLockReadOnly));
    if (from == nullptr) {
        return;
    }
    auto* to = static_cast<std::uint8_t*>(target->lock(0, count * kTargetStride, VertexBuffer::kLockDiscard));
    if (to == nullptr) {
        source->unlock();
        return;
    }

    alignas(16) float position[4];
    alignas(16) float normal[4];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* vertex = from + std::size_t{i} * kSourceStride;
        const WeightedBone first = weighted(bones, vertex[kIndicesOffset], readFloat(vertex + kWeightsOffset));
        const WeightedBone second = weighted(bones, vertex[kIndicesOffset + 1], readFloat(vertex + kWeightsOffset + 4));
        __m128 rows[4];
        // Blending the matrices first lets position and normal share one result. Weights are used
        // as given: bones that shift x by 4 and 8, weighted 0.75 and 0.25, shift it by 3 + 2 = 5.
        for (std::size_t row = 0; row < 4; ++row) {
            rows[row] = _mm_add_ps(first.rows[row], second.rows[row]);
        }
        const __m128 px = _mm_set1_ps(readFloat(vertex + kPositionOffset));
        const __m128 py = _mm_set1_ps(readFloat(vertex + kPositionOffset + 4));
        const __m128 pz = _mm_set1_ps(readFloat(vertex + kPositionOffset + 8));
        const __m128 nx = _mm_set1_ps(readFloat(vertex + kNormalOffset));
        const __m128 ny = _mm_set1_ps(readFloat(vertex + kNormalOffset + 4));
        const __m128 nz = _mm_set1_ps(readFloat(vertex + kNormalOffset + 8));
        const __m128 turned = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, rows[0]), _mm_mul_ps(py, rows[1])),
                                         _mm_mul_ps(pz, rows[2]));
        // Row 3 is the translation, which the position takes and the normal, a direction, does
        // not. _mm_store_ps needs the 16-byte alignment given to both arrays.
        _mm_store_ps(position, _mm_add_ps(turned, rows[3]));
        _mm_store_ps(normal, _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, rows[0]), _mm_mul_ps(ny, rows[1])),
                                        _mm_mul_ps(nz, rows[2])));
        // The stores above fill all four lanes, so the carried floats must go in after them.
        position[3] = readFloat(vertex + kCarriedOffset);
        normal[3] = readFloat(vertex + kCarriedOffset + 4);

        std::uint8_t* out = to + std::size_t{i} * kTargetStride;
        // Bytes 0 to 7 take the position and the first carried float, bytes 8 to 15 the normal and
        // the second.
        for (std::size_t k = 0; k < 4; ++k) {
            writeHalf(out + k * 2, position[k]);
            writeHalf(out + 8 + k * 2, normal[k]);
        }
    }
    target->unlock();
    source->unlock();
}

Core::RefPtr<VertexBuffer> Skinner_Dx9_S32::createTarget(Device* device, const char* name, std::uint32_t vertexCount)
{
    if (device == nullptr) {
        return {};
    }
    const std::vector<std::uint16_t> channels(kOutputChannels.begin(), kOutputChannels.end());
    return device->createVertexBuffer(name, channels, vertexCount, 1);
}

} // namespace Render
