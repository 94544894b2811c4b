/*
 * Registers the stored type of render meshes, decodes a mesh from a file's bytes and checks the
 * indices that tie its nodes together. read() needs the type library to exist and registerType()
 * to have run before it.
 */
#include "components/Asset/RenderMeshData.h"

#include "core/Report.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Device.h"
#include "services/serialization/TypeInfo.h"

#include <cstring>
#include <typeinfo>

namespace Components {

RenderMeshData::RenderMeshData() = default;

RenderMeshData::~RenderMeshData() = default;

void RenderMeshData::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr || library->keyFor(typeid(RenderMeshData)).has_value()) {
        return;
    }
    library->registerType<RenderMeshData>();
}

Core::RefPtr<RenderMeshData> RenderMeshData::read(Render::Device* device, const void* data, std::size_t size)
{
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Fatal);
    // Comes before loadConstruct so that the device is available while the mesh is decoded.
    in.registerImport(device);
    Core::RefPtr<RenderMeshData> mesh;
    Serialization::TypeLibrary::instance()->loadConstruct(in, mesh);
    return mesh;
}

void RenderMeshData::checkIndices() const
{
    const char* broken = nullptr;
    // Checked first because the loop indexes parents by node number; a mismatch keeps the loop
    // from starting.
    if (parents.size() != nodes.size()) {
        broken = "parent list does not match the nodes";
    }
    for (std::size_t i = 0; i < nodes.size() && broken == nullptr; ++i) {
        const MeshNode& node = nodes[i];
        if (node.transformIndex < 0 || static_cast<std::size_t>(node.transformIndex) >= transforms.size()) {
            broken = "node transform index out of range";
        } else if (node.skinIndex < -1 ||
                   (node.skinIndex >= 0 && static_cast<std::size_t>(node.skinIndex) >= skins.size())) {
            // A skin index of -1 is accepted and stands for no skin, whereas a transform index
            // must always name an entry.
            broken = "node skin index out of range";
        } else if (parents[i] < -1 || (parents[i] >= 0 && static_cast<std::size_t>(parents[i]) >= i)) {
            // A parent must come before its child: node 3 may have parent 0, 1, 2 or -1 for none,
            // and node 0 only -1. This also rules out cycles.
            broken = "node parent out of range or after its child";
        } else if (node.name != nullptr && std::strlen(node.name) > kMaxNodeNameLength) {
            broken = "node name longer than 63 characters";
        }
    }
    if (broken != nullptr) {
        CORE_ERROR(kErrorCode, "Components::RenderMeshData::load", "render mesh data broken: %s", broken);
    }
}

} // namespace Components
