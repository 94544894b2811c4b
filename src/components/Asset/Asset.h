#pragma once
// An asset: the named description of one kind of scene object (its render meshes and
// materials, motion graphs, sound events and terrain), written by hand as one XML file under
// "/assets" and kept in compiled form in "/ini/assets.dat". Every text is interned; files are
// named by the path hashes of their paths. Each record states its stored members once, in
// stream order, in its field list.
#include "components/Asset/RenderMeshData.h"
#include "components/Asset/StoredMatrix.h"
#include "components/MeshDataManager.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/GenericResource.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Components {

// An interned text behind a version byte of its own, then the counted, zero-terminated bytes.
template <class V, class T>
void storedText(V& v, T& text)
{
    v.version(0);
    v.as(text, Serialization::Stored<Serialization::CountedText>{});
}

struct AssetTextureParam {
    const char* name = nullptr;
    std::uint32_t texture = 0; // path hash
    std::uint32_t sampler = 0; // path hash of a sampler state, 0 for none

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.version(0);
        storedText(v, self.name);
        v.field(self.texture, self.sampler);
    }
};

struct AssetVectorParam {
    const char* name = nullptr;
    alignas(16) std::array<float, 4> value{};

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.version(0);
        storedText(v, self.name);
        v.version(0);
        v.field(self.value[0], self.value[1], self.value[2], self.value[3]);
    }
};

struct AssetMaterial {
    const char* section = nullptr; // the mesh section it applies to
    const char* shader = nullptr;  // the material resource; empty for none
    std::uint32_t buckets = 0;     // bit i: drawn in render bucket i
    std::vector<AssetTextureParam> textures;
    std::vector<AssetVectorParam> vectors;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.section);
        storedText(v, self.shader);
        v.field(self.buckets, self.textures, self.vectors);
    }
};

struct AssetMesh {
    enum Kind : std::uint32_t { RenderMesh = 0, PickingMesh = 1 };

    std::uint32_t kind = RenderMesh;
    std::uint32_t file = 0; // path hash of the mesh file
    StoredMatrix transform = StoredMatrix::identityTransform();
    // At run time: the file's bytes while a render mesh is being read, the mesh once read (none
    // while unread or when the file is missing: see absent), and a picking mesh's triangles.
    Core::RefPtr<Core::GenericResource> renderResource;
    Core::RefPtr<RenderMeshData> meshData;
    Core::RefPtr<MeshDataResource> pickResource;
    bool read = false;   // the render mesh needs no more work
    bool absent = false; // its file does not exist

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.kind, self.file);
        v.version(0);
        v.field(self.transform);
        v.unsaved(self.renderResource, self.meshData, self.pickResource);
        v.onLoad(self, [](auto& mesh) { mesh.requestPickData(); });
    }

    // A picking mesh asks the current mesh-data manager for its triangles.
    void requestPickData();
};

struct AssetMeshGroup {
    const char* name = nullptr;
    std::vector<AssetMesh> meshes;
    std::vector<AssetMaterial> materials;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.name);
        v.field(self.meshes, self.materials);
    }
};

struct MotionAnimation {
    std::uint32_t animation = 0; // path hash of the animation's name
    float weight = 1.0f;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.animation, self.weight);
    }
};

struct MotionNode {
    enum Select : std::uint32_t { DefaultChoice = 0, RandomChoice = 1 };

    const char* name = nullptr;
    std::uint32_t select = DefaultChoice;
    std::vector<MotionAnimation> animations;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.name);
        v.field(self.select, self.animations);
    }
};

struct MotionEdge {
    enum Kind : std::uint32_t { None = 0, EndOfMotion = 1, Blend = 2, Switch = 3 };

    const char* from = nullptr;
    const char* to = nullptr;
    std::uint32_t kind = None;
    float time = 0.0f; // seconds

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.from);
        storedText(v, self.to);
        v.field(self.kind, self.time);
    }
};

// Which animations a skeleton plays and how it moves between them (one per AnimationGroup).
struct MotionGraph {
    const char* start = nullptr;          // the start node's name
    std::vector<std::uint32_t> skeletons; // path hashes
    std::vector<MotionNode> nodes;
    std::vector<MotionEdge> edges;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.start);
        v.field(self.skeletons, self.nodes, self.edges);
    }
};

struct AssetSoundEntry {
    const char* name = nullptr;
    const char* value = nullptr;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.name);
        storedText(v, self.value);
    }
};

struct AssetSoundGroup {
    const char* name = nullptr;
    std::vector<AssetSoundEntry> events;
    std::vector<AssetSoundEntry> sounds;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.name);
        v.field(self.events, self.sounds);
    }
};

struct AssetTerrain {
    // Path hashes, 0 when absent.
    std::uint32_t heightmap = 0;
    std::uint32_t blendmap = 0;
    std::uint32_t overlaymap = 0;
    std::uint32_t sectorSize = 256;
    std::int32_t sectorsX = 1;
    std::int32_t sectorsY = 1;
    std::array<float, 4> scaling{};
    std::array<float, 4> position{};
    float waterDepth = 256.0f;
    const char* primarySampler = nullptr;
    std::uint32_t reserved = 0; // stored, never set: written 0, ignored on reading
    std::vector<std::uint32_t> sectorTextures; // path hashes by sector id

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.heightmap, self.blendmap, self.overlaymap, self.sectorSize, self.sectorsX, self.sectorsY);
        v.version(0);
        v.field(self.scaling[0], self.scaling[1], self.scaling[2], self.scaling[3]);
        v.version(0);
        v.field(self.position[0], self.position[1], self.position[2], self.position[3], self.waterDepth);
        storedText(v, self.primarySampler);
        v.field(self.reserved, self.sectorTextures);
        v.onLoad(self, [](auto& terrain) { terrain.reserved = 0; });
    }
};

struct AssetTerrainGroup {
    // Shared by every group that names the same terrain; stored once.
    std::shared_ptr<AssetTerrain> terrain;
    std::vector<AssetMaterial> materials;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.terrain, self.materials);
    }
};

class Asset : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Components::Asset";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = Asset;

    Asset();
    ~Asset() override;

    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();

    // Fills the empty asset from its "Asset" element; false for anything else. An element
    // without a name gives the empty asset.
    virtual bool parse(const TiXmlElement* element);

    // Interned; the empty text for an asset without a name.
    const char* name() const { return m_name; }

    std::vector<AssetMeshGroup> meshGroups;
    std::vector<MotionGraph> motionGraphs;
    std::vector<AssetSoundGroup> soundGroups;
    std::vector<AssetTerrainGroup> terrainGroups;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        storedText(v, self.m_name);
        v.field(self.meshGroups, self.motionGraphs, self.soundGroups, self.terrainGroups);
    }

private:
    const char* m_name;
};

} // namespace Components
