#pragma once
#include "components/Asset/StoredMatrix.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Mesh.h"
#include "services/serialization/Fields.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Render {
class Device;
} // namespace Render

namespace Components {

// The content of one render-mesh file: scene nodes with their geometries and the material
// sections that draw them, the nodes' local matrices and parents, and the bone bindings of
// skinned nodes. The geometries name the device that made them as the archive's import 1.
class RenderMeshData : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Components::RenderMeshData";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = RenderMeshData;
    // Site code of the fatal reports on damaged mesh files.
    static constexpr std::uint32_t kErrorCode = 201508;
    // Node names (and so the locators named by them) fit the scene's 64-byte name buffers.
    static constexpr std::size_t kMaxNodeNameLength = 63;

    // One geometry slot of a node; empty when the file stores none.
    struct Geometry {
        Core::RefPtr<Render::Mesh> mesh;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.reference(self.mesh);
        }
    };

    struct MeshNode {
        std::int32_t transformIndex = -1; // into transforms
        std::int32_t skinIndex = -1;      // into skins; -1 for an unskinned node
        const char* name = nullptr;
        std::vector<Geometry> geometries;
        // Entry i names the asset material section that draws geometry i.
        std::vector<const char*> sectionNames;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.transformIndex, self.skinIndex);
            v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
            v.field(self.geometries);
            namesFor(self.geometries.size(), self.sectionNames, v);
        }
    };

    struct MeshSkin {
        std::vector<StoredMatrix> inverseBindMatrices;
        std::vector<const char*> boneNames; // one per matrix

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.inverseBindMatrices);
            namesFor(self.inverseBindMatrices.size(), self.boneNames, v);
        }
    };

    RenderMeshData();
    ~RenderMeshData() override;

    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();
    // One object read through the type library from a render-mesh file's bytes, with the device
    // as import 1; none for the null entry. Damaged bytes end in a fatal report.
    static Core::RefPtr<RenderMeshData> read(Render::Device* device, const void* data, std::size_t size);

    std::vector<MeshNode> nodes;
    std::vector<StoredMatrix> transforms;
    std::vector<std::int32_t> parents; // per node, -1 for a root
    std::vector<MeshSkin> skins;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.nodes, self.transforms, self.parents, self.skins);
        v.onLoad(self, [](const auto& data) { data.checkIndices(); });
    }

private:
    // The names that go with the elements of a list: no count of their own, one per element.
    template <class Names, class V>
    static void namesFor(std::size_t count, Names& names, V& v)
    {
        if constexpr (V::kLoads) {
            names.assign(count, nullptr);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (i < names.size()) {
                v.as(names[i], Serialization::Stored<Serialization::CountedText>{});
            } else {
                const char* none = "";
                v.as(none, Serialization::Stored<Serialization::CountedText>{});
            }
        }
    }

    // What the users of the nodes rely on: every transform, skin and parent index in range,
    // every parent before its child and no node name over 63 characters. A file that breaks it is
    // a fatal report.
    void checkIndices() const;
};

} // namespace Components
