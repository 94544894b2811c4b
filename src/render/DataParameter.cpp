#include "render/DataParameter.h"

#include "platform/kit/Matrix4.h"
#include "render/Camera.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include <bit>
#include <concepts>

namespace Render {

namespace {

void saveFloat(Serialization::BinaryOutArchive& out, float value)
{
    out.saveScalar(std::bit_cast<std::uint32_t>(value));
}

float loadFloat(Serialization::BinaryInArchive& in) { return std::bit_cast<float>(in.loadScalar<std::uint32_t>()); }

} // namespace

template <class T, std::uint32_t kind>
void DataParameter<T, kind>::saveBody(Serialization::BinaryOutArchive& out) const
{
    out.saveScalar(std::uint8_t{0});
    saveName(out, m_name);
    out.saveScalar(std::uint8_t{0});
    if constexpr (std::same_as<T, kit::Matrix4>) {
        for (std::size_t row = 0; row < 4; ++row) {
            out.saveScalar(std::uint8_t{0});
            for (std::size_t column = 0; column < 4; ++column) {
                saveFloat(out, m_value[row * 4 + column]);
            }
        }
    } else {
        saveFloat(out, m_value.x);
        saveFloat(out, m_value.y);
        saveFloat(out, m_value.z);
        saveFloat(out, m_value.w);
    }
}

template <class T, std::uint32_t kind>
void DataParameter<T, kind>::loadBody(Serialization::BinaryInArchive& in)
{
    in.loadScalar<std::uint8_t>();
    m_name = loadName(in);
    in.loadScalar<std::uint8_t>();
    if constexpr (std::same_as<T, kit::Matrix4>) {
        for (std::size_t row = 0; row < 4; ++row) {
            in.loadScalar<std::uint8_t>();
            for (std::size_t column = 0; column < 4; ++column) {
                m_value[row * 4 + column] = loadFloat(in);
            }
        }
    } else {
        m_value.x = loadFloat(in);
        m_value.y = loadFloat(in);
        m_value.z = loadFloat(in);
        m_value.w = loadFloat(in);
    }
}

static_assert(sizeof(kit::Matrix4) == 64, "a matrix is 16 floats");
static_assert(sizeof(Vector4) == 16, "a vector is 4 floats");

template class DataParameter<kit::Matrix4, BaseParameter::kMatrixKind>;
template class DataParameter<Vector4, BaseParameter::kVectorKind>;

} // namespace Render
