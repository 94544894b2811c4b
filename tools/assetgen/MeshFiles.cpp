// The render-mesh files are written through the project's own type library and archive, with
// records laid out field by field as the game's mesh classes store them (the same type names,
// versions and field lists), and the buffers through the render library's buffer forms. The
// test that reads the generated files back with the game's readers keeps the two in step.
#include "MeshFiles.h"

#include "ObjectAssets.h"
#include "Rigs.h"
#include "SeaBattleAssets.h"
#include "SeaMapAssets.h"
#include "ShipAssets.h"
#include "SiegeAssets.h"
#include "TrekAssets.h"
#include "WeatherAssets.h"

#include "components/Asset/RenderMeshData.h"
#include "components/Asset/StoredMatrix.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/render/D3d9.h"
#include "render/Mesh.h"
#include "render/Resources/BufferForms.h"
#include "render/Visibility/MeshData.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "services/serialization/TypeInfo.h"
#include "services/serialization/TypeLibrary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Assetgen {

namespace {

// Channel codes: the declaration type in the low byte, the usage in the high byte.
constexpr std::uint16_t kPositionChannel = D3DDECLTYPE_FLOAT3 | (0u << 8);
// For example, FLOAT3 is type 2 and the normal usage is 3, which gives 0x0302.
constexpr std::uint16_t kNormalChannel = D3DDECLTYPE_FLOAT3 | (3u << 8);
constexpr std::uint16_t kTexCoordChannel = D3DDECLTYPE_FLOAT2 | (5u << 8);
// Vertices are copied to the files as raw memory, so the struct must be exactly 12 bytes of
// position, 12 of normal and 8 of texture coordinates, without padding.
static_assert(sizeof(MeshVertex) == 32);
// The skinned form the skinner reads: position, normal, texture coordinates, 8 unused bytes, a
// packed tangent, four blend weights and four blend indices: 64 bytes.
constexpr std::uint16_t kSpareChannel = D3DDECLTYPE_FLOAT2 | (5u << 8);
constexpr std::uint16_t kTangentChannel = D3DDECLTYPE_D3DCOLOR | (6u << 8);
constexpr std::uint16_t kWeightsChannel = D3DDECLTYPE_FLOAT4 | (1u << 8);
constexpr std::uint16_t kIndicesChannel = D3DDECLTYPE_UBYTE4 | (2u << 8);
// The offsets follow from the channel sizes: spare bytes at 32, tangent at 40, weights at 44,
// indices at 60. vertexFile writes to 44 and 60 directly, so a changed channel must move those
// numbers too.
constexpr std::uint32_t kSkinnedStride = 64;

// The archive's import 1: the device every geometry names as its owner.
class DeviceImport : public Core::ReferencedObject {};

// A geometry as the device's meshes store it: primitive type, draw ranges, the owner, then the
// path hashes of its vertex streams and of its index buffer.
class StoredMesh : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = Render::Mesh::kTypeName;
    static constexpr std::uint32_t kTypeVersion = 1;
    using FieldOwner = StoredMesh;

    std::uint32_t primitiveType = Render::Mesh::kTriangleList;
    std::vector<Render::Mesh::Part> parts;
    // A plain pointer that owns nothing. It must be the same object that archived() registers as
    // an import, and meshFiles keeps it alive until the record is written.
    DeviceImport* device = nullptr;
    std::vector<std::uint32_t> streamKeys;
    std::uint32_t indexKey = 0;

    // The order of these calls is the layout of the record in the file; reordering them changes
    // the format even though the members stay the same.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.primitiveType, self.parts);
        v.version(0);
        v.owner(self, self.device);
        v.field(self.streamKeys, self.indexKey);
    }
};

// A render-mesh file's record, in the field order of the game's render-mesh data.
class StoredRenderMesh : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = Components::RenderMeshData::kTypeName;
    static constexpr std::uint32_t kTypeVersion = Components::RenderMeshData::kTypeVersion;
    using FieldOwner = StoredRenderMesh;

    struct Geometry {
        Core::RefPtr<StoredMesh> mesh;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.reference(self.mesh);
        }
    };

    struct Node {
        std::int32_t transformIndex = -1;
        std::int32_t skinIndex = -1;
        // Borrowed text: the pointer leads into the MeshSource, which must outlive the archiving.
        const char* name = "";
        std::vector<Geometry> geometries;
        // Runs parallel to the geometries, one name for each, and is written without a count of
        // its own.
        std::vector<const char*> sectionNames;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.transformIndex, self.skinIndex);
            v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
            v.field(self.geometries);
            // A loading visitor has to size the names from the geometries just read, because the
            // file holds no separate count. Hence the geometries must come first.
            if constexpr (V::kLoads) {
                self.sectionNames.assign(self.geometries.size(), nullptr);
            }
            for (auto& section : self.sectionNames) {
                v.as(section, Serialization::Stored<Serialization::CountedText>{});
            }
        }
    };

    std::vector<Node> nodes;
    // Transforms and parents are parallel lists with one entry per node; a node finds its own
    // through transformIndex.
    std::vector<Components::StoredMatrix> transforms;
    std::vector<std::int32_t> parents;
    std::vector<Components::RenderMeshData::MeshSkin> skins;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.nodes, self.transforms, self.parents, self.skins);
    }
};

// The writer's own type library, standing in as the process's while a file is written.
class WriterTypes {
public:
    // Registers the record types before the library becomes the process's instance, so that it is
    // complete once others can reach it. Objects of this class must be destroyed in the reverse
    // order of their creation, since each puts back the instance it found.
    WriterTypes() : m_library(Core::makeRef<Serialization::TypeLibrary>())
    {
        m_library->registerType<StoredMesh>();
        m_library->registerType<StoredRenderMesh>();
        m_library->registerType<Visibility::MeshData>();
        m_previous = Serialization::TypeLibrary::instance();
        if (m_previous != nullptr) {
            // Holds the earlier library by a reference of our own, so that it survives being
            // replaced and can be put back later.
            m_previous->addReference();
        }
        Serialization::TypeLibrary::replaceInstance(m_library.get());
    }
    ~WriterTypes()
    {
        // The earlier library goes back first and only then loses our reference, so it can't be
        // freed before it is installed again. The writer's own library is released after this
        // body, when it is no longer the instance. A null earlier instance is put back as null.
        Serialization::TypeLibrary::replaceInstance(m_previous);
        if (m_previous != nullptr) {
            m_previous->removeReference();
        }
    }
    // A copy would restore the earlier instance and drop its single extra reference a second time.
    WriterTypes(const WriterTypes&) = delete;
    WriterTypes& operator=(const WriterTypes&) = delete;

    Serialization::TypeLibrary& library() { return *m_library; }

private:
    Core::RefPtr<Serialization::TypeLibrary> m_library;
    Serialization::TypeLibrary* m_previous = nullptr;
};

// Builds the bytes of one vertex buffer file. An empty bone list selects the plain 32-byte vertex;
// otherwise each vertex is widened to the 64-byte skinned form and bound to the one bone named for
// it.
std::vector<char> vertexFile(const std::vector<MeshVertex>& vertices, const std::vector<std::uint8_t>& bones)
{
    const bool skinned = !bones.empty();
    if (skinned && bones.size() != vertices.size()) {
        throw std::invalid_argument("a skinned geometry names one bone per vertex");
    }
    Render::VertexBufferForm form;
    form.description.Format = D3DFMT_UNKNOWN;
    form.description.Type = D3DRTYPE_VERTEXBUFFER;
    form.description.Usage = D3DUSAGE_WRITEONLY;
    form.description.Pool = D3DPOOL_MANAGED;
    const std::uint32_t stride = skinned ? kSkinnedStride : static_cast<std::uint32_t>(sizeof(MeshVertex));
    // A box of 24 vertices takes 768 bytes plain and 1536 skinned.
    form.description.Size = static_cast<std::uint32_t>(vertices.size()) * stride;
    form.description.FVF = 0;
    constexpr float kHuge = std::numeric_limits<float>::max();
    // The bounds are two groups of four floats, the lowest corner and the highest, with the fourth
    // value unused. They start inside out so that the first vertex replaces both; a geometry
    // without vertices keeps them that way.
    form.bounds = {kHuge, kHuge, kHuge, 0.0f, -kHuge, -kHuge, -kHuge, 0.0f};
    for (const MeshVertex& vertex : vertices) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            form.bounds[axis] = std::min(form.bounds[axis], vertex.position[axis]);
            form.bounds[4 + axis] = std::max(form.bounds[4 + axis], vertex.position[axis]);
        }
    }
    form.channels = {kPositionChannel, kNormalChannel, kTexCoordChannel};
    form.stride = stride;
    std::vector<char> bytes;
    if (!skinned) {
        form.write(bytes, vertices.data());
        return bytes;
    }
    // These channels follow the three common ones in the order of their bytes in the skinned
    // vertex, and must stay in that order.
    form.channels.insert(form.channels.end(), {kSpareChannel, kTangentChannel, kWeightsChannel, kIndicesChannel});
    // Zero filling supplies what the loop doesn't write: the spare bytes, the tangent and the last
    // three bone indices.
    std::vector<char> skinnedVertices(vertices.size() * kSkinnedStride, 0);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        char* at = skinnedVertices.data() + i * kSkinnedStride;
        std::memcpy(at, &vertices[i], sizeof(MeshVertex));
        // The whole weight lies on the first bone, so each vertex follows one bone rigidly and the
        // three zero indices have no effect.
        const float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(at + 44, weights, sizeof(weights));
        // Only the first of the four index bytes is set; a bone number is one byte, so it stays
        // within 0 to 255.
        at[60] = static_cast<char>(bones[i]);
    }
    form.write(bytes, skinnedVertices.data());
    return bytes;
}

// Builds the bytes of one index buffer file with 16-bit indices: a box's 36 indices make a size of
// 72 bytes.
std::vector<char> indexFile(const std::vector<std::uint16_t>& indices)
{
    Render::IndexBufferForm form;
    form.description.Format = D3DFMT_INDEX16;
    form.description.Type = D3DRTYPE_INDEXBUFFER;
    form.description.Usage = D3DUSAGE_WRITEONLY;
    form.description.Pool = D3DPOOL_MANAGED;
    form.description.Size = static_cast<std::uint32_t>(indices.size() * sizeof(std::uint16_t));
    std::vector<char> bytes;
    form.write(bytes, indices.data());
    return bytes;
}

// The stored matrix of a local matrix: the kit's rows are the file's columns, so the values go
// across as they stand.
Components::StoredMatrix stored(const kit::Matrix4& local)
{
    Components::StoredMatrix matrix;
    matrix.values = local;
    return matrix;
}

// A node's matrix to the mesh's space: its local matrix after its parents' (row vectors).
kit::Matrix4 meshSpace(const MeshSource& mesh, std::size_t node)
{
    kit::Matrix4 matrix = mesh.nodes[node].local;
    // The walk ends because meshFiles has already refused nodes that don't come after their
    // parent, so the index shrinks with each step until it reaches -1.
    for (std::int32_t parent = mesh.nodes[node].parent; parent >= 0; parent = mesh.nodes[parent].parent) {
        // The parent goes on the right since row vectors meet the child's matrix first. With
        // translations alone they add up: a locator at (0, 1, 0) under the chimney at (0.5, 1.5,
        // 0.5) lands at (0.5, 2.5, 0.5).
        matrix = kit::multiply4(matrix, mesh.nodes[parent].local);
    }
    return matrix;
}

// Saves one object, with whatever it refers to, through the writer's type library into a byte
// array. The device is null for data that names no owner, such as the pick data.
std::vector<std::uint8_t> archived(WriterTypes& types, DeviceImport* device, const Core::ReferencedObject& object)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    if (device != nullptr) {
        // Must happen before the save: the geometries refer to the device while they are being
        // written, and it is to be stored as an import rather than as a record.
        out.registerImport(device);
    }
    types.library().saveConstruct(out, &object);
    return bytes;
}

// The triangles of every geometry of the mesh in the mesh's space, with their box.
std::vector<char> pickFile(WriterTypes& types, const MeshSource& mesh)
{
    std::vector<float> positions;
    std::vector<std::uint16_t> indices;
    Visibility::Aabb bounds = Visibility::Aabb::empty();
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        const kit::Matrix4 toMesh = meshSpace(mesh, n);
        for (const MeshGeometry& geometry : mesh.nodes[n].geometries) {
            // The number of vertices gathered so far, which is what this geometry's indices must
            // be shifted by.
            const std::size_t first = positions.size() / 3;
            // All geometries share one 16-bit index list, so 65536 vertices is the most it can
            // address, the last being 65535. The check comes before the vertices are added, which
            // keeps the narrowing cast below from wrapping.
            if (first + geometry.vertices.size() > 0x10000) {
                throw std::invalid_argument("mesh " + mesh.name + ": too many vertices to pick");
            }
            for (const MeshVertex& vertex : geometry.vertices) {
                const float* p = vertex.position;
                // A row vector times the matrix: elements 12 to 14 are the translation, added in
                // full because a position has an implied fourth value of 1.
                const Visibility::Vector4 at{p[0] * toMesh[0] + p[1] * toMesh[4] + p[2] * toMesh[8] + toMesh[12],
                                             p[0] * toMesh[1] + p[1] * toMesh[5] + p[2] * toMesh[9] + toMesh[13],
                                             p[0] * toMesh[2] + p[1] * toMesh[6] + p[2] * toMesh[10] + toMesh[14],
                                             0.0f};
                positions.insert(positions.end(), {at.x, at.y, at.z});
                bounds.min = {std::min(bounds.min.x, at.x), std::min(bounds.min.y, at.y), std::min(bounds.min.z, at.z), 0.0f};
                bounds.max = {std::max(bounds.max.x, at.x), std::max(bounds.max.y, at.y), std::max(bounds.max.z, at.z), 0.0f};
            }
            for (const std::uint16_t index : geometry.indices) {
                // For a second box after one of 24 vertices, index 2 becomes 26.
                indices.push_back(static_cast<std::uint16_t>(first + index));
            }
        }
    }
    const auto data = Core::makeRef<Visibility::MeshData>();
    // The 12 is the byte distance between positions, three packed floats. The list is moved away
    // here, so the box had to be gathered along the way.
    data->setPositions(std::move(positions), 12);
    data->setIndices(std::move(indices));
    data->setBounds(bounds);
    const std::vector<std::uint8_t> bytes = archived(types, nullptr, *data);
    return std::vector<char>(bytes.begin(), bytes.end());
}

} // namespace

kit::Matrix4 MeshNode::identity() { return kit::identity4(); }

// Makes 24 vertices and 36 indices. Each face has four corners of its own, because neighbouring
// faces need different normals and texture coordinates at the same position.
MeshGeometry box(const std::string& section, const float centre[3], const float halfExtents[3])
{
    MeshGeometry geometry;
    geometry.section = section;
    // Per face: the axis of its normal, the sign, and the two axes spanning it, so that its
    // corners run clockwise seen from outside in the device's left-handed space (front faces).
    struct Face {
        int axis;
        float sign;
        int u;
        int v;
    };
    // In each row the axis u crossed with v gives the outward normal: Y and Z give X in the first,
    // and the opposite side swaps the two. Exchanging them in a single row would turn that face
    // inside out.
    constexpr Face kFaces[] = {{0, 1.0f, 1, 2}, {0, -1.0f, 2, 1}, {1, 1.0f, 2, 0},
                               {1, -1.0f, 0, 2}, {2, 1.0f, 0, 1}, {2, -1.0f, 1, 0}};
    constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const Face& face : kFaces) {
        const auto first = static_cast<std::uint16_t>(geometry.vertices.size());
        for (const auto& corner : kCorners) {
            MeshVertex vertex{};
            // Fixes the corner on the face's plane; for the house walls, centre 0.75 and half
            // extent 0.75 put the top face at 1.5 and the bottom at 0.
            vertex.position[face.axis] = centre[face.axis] + face.sign * halfExtents[face.axis];
            vertex.position[face.u] = centre[face.u] + corner[0] * halfExtents[face.u];
            vertex.position[face.v] = centre[face.v] + corner[1] * halfExtents[face.v];
            // The other two components stay zero from the vertex's initialisation, so the normal
            // has length 1.
            vertex.normal[face.axis] = face.sign;
            // Maps the corner signs -1 and 1 to 0 and 1, so that each face shows the whole texture
            // whatever its size.
            vertex.uv[0] = (corner[0] + 1.0f) * 0.5f;
            vertex.uv[1] = (corner[1] + 1.0f) * 0.5f;
            geometry.vertices.push_back(vertex);
        }
        // Two triangles share the diagonal from corner 0 to corner 2 and keep the corners'
        // winding.
        for (const std::uint16_t index : {0, 1, 2, 0, 2, 3}) {
            geometry.indices.push_back(static_cast<std::uint16_t>(first + index));
        }
    }
    return geometry;
}

// Gathers the meshes to be generated: two built here, then those of the other asset modules in a
// fixed order. Each result can be passed to meshFiles.
std::vector<MeshSource> renderMeshes()
{
    std::vector<MeshSource> meshes;
    // The fallback asset's unit cube about the origin, in its one section.
    {
        constexpr float kCentre[3] = {0.0f, 0.0f, 0.0f};
        constexpr float kHalf[3] = {0.5f, 0.5f, 0.5f};
        MeshSource invalid{"invalid", {}, true, {}, {}};
        MeshNode cube;
        cube.name = "cube";
        cube.geometries.push_back(box("cube", kCentre, kHalf));
        invalid.nodes.push_back(std::move(cube));
        meshes.push_back(std::move(invalid));
    }
    // A house with a smoking chimney: the chimney is a child of the house, and the chimney's top
    // holds the smoke's particle-system locator and two emitter locators beside each other.
    {
        MeshSource house{"smokehouse", {}, true, {}, {}};
        MeshNode body;
        body.name = "house";
        constexpr float kBodyCentre[3] = {0.0f, 0.75f, 0.0f};
        constexpr float kBodyHalf[3] = {1.0f, 0.75f, 1.0f};
        body.geometries.push_back(box("walls", kBodyCentre, kBodyHalf));
        house.nodes.push_back(std::move(body));

        MeshNode chimney;
        chimney.name = "chimney";
        // Parents are positions in the node list, so the house must be pushed first; the locators
        // below likewise count on the chimney being node 1.
        chimney.parent = 0;
        chimney.local[12] = 0.5f;
        // Sets the chimney's origin at the top of the walls, which span 0 to 1.5.
        chimney.local[13] = 1.5f;
        chimney.local[14] = 0.5f;
        // The box runs from 0 to 1 in the chimney's own space, so it stands on its node's origin,
        // and the locators' height of 1 is its top.
        constexpr float kChimneyCentre[3] = {0.0f, 0.5f, 0.0f};
        constexpr float kChimneyHalf[3] = {0.15f, 0.5f, 0.15f};
        chimney.geometries.push_back(box("stone", kChimneyCentre, kChimneyHalf));
        house.nodes.push_back(std::move(chimney));

        const auto locator = [](const char* name, float x) {
            MeshNode node;
            node.name = name;
            node.parent = 1;
            node.local[12] = x;
            node.local[13] = 1.0f;
            return node;
        };
        house.nodes.push_back(locator("fx_ps_smoke01", 0.0f));
        house.nodes.push_back(locator("fx_pe_smoke01", -0.05f));
        house.nodes.push_back(locator("fx_pe_smoke02", 0.05f));
        meshes.push_back(std::move(house));
    }
    for (MeshSource& rig : rigMeshes()) {
        meshes.push_back(std::move(rig));
    }
    for (MeshSource& object : objectMeshes()) {
        meshes.push_back(std::move(object));
    }
    for (MeshSource& object : seaBattleMeshes()) {
        meshes.push_back(std::move(object));
    }
    for (MeshSource& object : seaMapMeshes()) {
        meshes.push_back(std::move(object));
    }
    for (MeshSource& train : trekMeshes()) {
        meshes.push_back(std::move(train));
    }
    for (MeshSource& weather : weatherMeshes()) {
        meshes.push_back(std::move(weather));
    }
    for (MeshSource& ship : shipMeshes()) {
        meshes.push_back(std::move(ship));
    }
    for (MeshSource& siege : siegeMeshes()) {
        meshes.push_back(std::move(siege));
    }
    return meshes;
}

// Turns one mesh into its files: the render mesh first, then a vertex and an index buffer per
// geometry, and last the pick data if the mesh is pickable. Bad node order, bone counts or pick
// sizes throw, so no partial list is returned.
std::vector<std::pair<std::string, std::vector<char>>> meshFiles(const MeshSource& mesh)
{
    std::vector<std::pair<std::string, std::vector<char>>> files;
    // Takes the first place now and is filled in at the end, since the record can be archived only
    // when its geometries and skin are known.
    files.emplace_back("meshes/" + mesh.name + ".mesh", std::vector<char>());

    // Declared before the device and the record so that it is destroyed after them, and it stays
    // installed for the pick file as well.
    WriterTypes types;
    const auto device = Core::makeRef<DeviceImport>();
    const auto record = Core::makeRef<StoredRenderMesh>();
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        const MeshNode& source = mesh.nodes[n];
        // Node 0 can therefore only have parent -1, and a child always has a higher position than
        // its parent.
        if (source.parent >= static_cast<std::int32_t>(n) || source.parent < -1) {
            throw std::invalid_argument("mesh " + mesh.name + ": node " + source.name + " comes before its parent");
        }
        StoredRenderMesh::Node node;
        // Taken before the push below, so it is the position of the transform about to be added.
        node.transformIndex = static_cast<std::int32_t>(record->transforms.size());
        // A mesh has at most one skin, so a skinned node always refers to entry 0; such a mesh
        // needs at least one skin bone for that entry to exist.
        node.skinIndex = source.skinned ? 0 : -1;
        node.name = source.name.c_str();
        record->transforms.push_back(stored(source.local));
        record->parents.push_back(source.parent);
        for (std::size_t g = 0; g < source.geometries.size(); ++g) {
            const MeshGeometry& geometry = source.geometries[g];
            // Gives, for example, "smokehouse_chimney_0". Nodes with geometries need different
            // names within a mesh, or their buffers would share a path.
            const std::string stem = mesh.name + "_" + source.name + "_" + std::to_string(g);
            const std::string vertexPath = "vertexbuffers/" + stem + ".vbuf";
            const std::string indexPath = "indexbuffers/" + stem + ".ibuf";
            files.emplace_back(vertexPath, vertexFile(geometry.vertices, geometry.bones));
            files.emplace_back(indexPath, indexFile(geometry.indices));

            // Within this loop the variable hides the stored() function that converts the
            // matrices.
            const auto stored = Core::makeRef<StoredMesh>();
            stored->device = device.get();
            // One part covers the whole geometry: a box gives 12 triangles and 24 vertices.
            stored->parts.push_back({0, static_cast<std::uint32_t>(geometry.indices.size() / 3), 0,
                                     static_cast<std::uint32_t>(geometry.vertices.size())});
            // The keys are hashed from the path with a leading slash, while the file list holds it
            // without one. Both come from the same string, which keeps the reference and the file
            // together.
            stored->streamKeys.push_back(Core::hashString(0, ("/" + vertexPath).c_str()));
            stored->indexKey = Core::hashString(0, ("/" + indexPath).c_str());
            node.geometries.push_back({stored});
            // Added together with the geometry to keep the two lists the same length, as the
            // record's layout demands.
            node.sectionNames.push_back(geometry.section.c_str());
        }
        record->nodes.push_back(std::move(node));
    }

    if (mesh.skinBones.size() != mesh.inverseBindMatrices.size()) {
        throw std::invalid_argument("mesh " + mesh.name + ": one inverse bind matrix per skin bone");
    }
    if (!mesh.skinBones.empty()) {
        Components::RenderMeshData::MeshSkin skin;
        for (std::size_t b = 0; b < mesh.skinBones.size(); ++b) {
            // Matrices and names are pushed in step, so a bone has the same position in both
            // lists.
            skin.inverseBindMatrices.push_back(stored(mesh.inverseBindMatrices[b]));
            skin.boneNames.push_back(mesh.skinBones[b].c_str());
        }
        record->skins.push_back(std::move(skin));
    }
    const std::vector<std::uint8_t> bytes = archived(types, device.get(), *record);
    // Reached through the list instead of a reference kept from the start, because the additions
    // in between may have moved its elements.
    files.front().second.assign(bytes.begin(), bytes.end());
    if (mesh.pickable) {
        files.emplace_back("meshes/" + mesh.name + ".pick", pickFile(types, mesh));
    }
    return files;
}

} // namespace Assetgen
