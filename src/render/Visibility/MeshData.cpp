/*
 * Reads a mesh from an archive in one pass: positions, stride, indices, then the box. readCount
 * checks each array's length before the array is sized, and the stride has to be known before the
 * indices, since vertexCount depends on it and bounds every index. A load that stops early leaves
 * the box as it was.
 */
#include "render/Visibility/MeshData.h"

#include "services/serialization/ErrorCodes.h"
#include "services/serialization/TypeInfo.h"

namespace Visibility {

namespace {

constexpr const char* kLoadFunction = "Visibility::MeshData::load";

// A vertex holds its position in its first three floats.
constexpr std::uint32_t kPositionFloats = 3;

// Reads a u32 count of elements of the size; a count the bytes left cannot hold refuses the
// load (a fatal report for the game's data) and reads as 0.
std::uint32_t readCount(Serialization::BinaryInArchive& in, std::uint32_t elementBytes, const char* text)
{
    const auto count = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return 0;
    }
    // The product is taken in 64 bits: a count of 0x40000000 with 4-byte elements would wrap to 0
    // in 32 bits and pass.
    if (std::uint64_t{count} * elementBytes > in.remaining()) {
        in.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode, kLoadFunction, text);
        return 0;
    }
    return count;
}

void readVector(Serialization::BinaryInArchive& in, Vector4& v)
{
    v.x = in.loadScalar<float>();
    v.y = in.loadScalar<float>();
    v.z = in.loadScalar<float>();
    v.w = in.loadScalar<float>();
}

} // namespace

void MeshData::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    // The lookup makes repeated calls harmless; without a library nothing is registered.
    if (library == nullptr || library->keyFor(typeid(MeshData)).has_value()) {
        return;
    }
    library->registerType<MeshData>();
}

std::uint32_t MeshData::vertexCount() const
{
    // Both divisions round down: stride 12 gives a step of 3 floats, so 10 floats make 3 vertices
    // and the last float is ignored.
    const std::uint32_t step = m_stride / 4;
    return step >= kPositionFloats ? static_cast<std::uint32_t>(m_positions.size() / step) : 0;
}

void MeshData::setPositions(std::vector<float> positions, std::uint32_t stride)
{
    m_positions = std::move(positions);
    m_stride = stride;
}

void MeshData::load(Serialization::BinaryInArchive& in)
{
    // Both arrays start empty.
    std::vector<float>().swap(m_positions);
    // Swapping with a temporary gives the old storage back, which clear() would keep.
    std::vector<std::uint16_t>().swap(m_indices);

    in.loadScalar<std::uint8_t>();
    const std::uint32_t floats = readCount(in, 4, "position count larger than the data left");
    // A count of 0 is valid and also what readCount returns on failure, so the archive has to be
    // asked.
    if (in.failed()) {
        return;
    }
    m_positions.resize(floats);
    for (float& value : m_positions) {
        value = in.loadScalar<float>();
    }
    m_stride = in.loadScalar<std::uint32_t>();
    // With no floats any stride is accepted, but vertexCount is then 0 and any index at all is
    // refused below.
    if (!in.failed() && floats != 0 && m_stride / 4 < kPositionFloats) {
        in.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode, kLoadFunction,
                  "vertex stride too small for a position");
        return;
    }

    in.loadScalar<std::uint8_t>();
    const std::uint32_t count = readCount(in, 2, "index count larger than the data left");
    if (in.failed()) {
        return;
    }
    m_indices.resize(count);
    const std::uint32_t vertices = vertexCount();
    for (std::uint16_t& index : m_indices) {
        index = in.loadScalar<std::uint16_t>();
        // After a failed read the value means nothing, so it is not reported as a bad index as
        // well.
        if (!in.failed() && index >= vertices) {
            in.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode, kLoadFunction,
                      "vertex index past the vertices");
            return;
        }
    }

    in.loadScalar<std::uint8_t>();
    in.loadScalar<std::uint8_t>();
    readVector(in, m_bounds.min);
    in.loadScalar<std::uint8_t>();
    readVector(in, m_bounds.max);
}

} // namespace Visibility
