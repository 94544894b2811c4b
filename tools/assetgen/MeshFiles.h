#pragma once
// The binary files of the scene's meshes: each render-mesh file ("meshes/<name>.mesh") with the
// vertex and index buffers its geometries draw ("vertexbuffers/…", "indexbuffers/…"), written
// through the same archive forms the game reads them with.
#include "platform/kit/Matrix4.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// One vertex as the generated buffers hold it: position, normal, texture coordinates.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

// A triangle list drawn in one material section of the asset. A skinned geometry names the skin
// bone each vertex follows wholly (one per vertex) and is written in the skinner's 64-byte form.
struct MeshGeometry {
    std::string section;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint8_t> bones;
};

// A scene node: its local matrix (row vectors, the kit's form), its parent (a node before it,
// or -1) and the geometries it draws.
struct MeshNode {
    std::string name;
    std::int32_t parent = -1;
    kit::Matrix4 local = identity();
    std::vector<MeshGeometry> geometries;
    bool skinned = false; // its geometries follow the mesh's skin

    static kit::Matrix4 identity();
};

// One render mesh by its name: "meshes/<name>.mesh". With `pickable`, the picking triangles of
// all its geometries, in the mesh's space, go to "meshes/<name>.pick" beside it.
// A skin: its bones by name, each with its inverse bind matrix (mesh space to the bone's).
struct MeshSource {
    std::string name;
    std::vector<MeshNode> nodes;
    bool pickable = false;
    std::vector<std::string> skinBones;
    std::vector<kit::Matrix4> inverseBindMatrices;
};

// The axis-aligned box of the half extents about the centre, with outward normals, in the
// section.
MeshGeometry box(const std::string& section, const float centre[3], const float halfExtents[3]);

// Every render mesh the assets draw.
std::vector<MeshSource> renderMeshes();

// The files of one render mesh by their paths below the data folder: the mesh file, then its
// buffers, then its picking triangles.
std::vector<std::pair<std::string, std::vector<char>>> meshFiles(const MeshSource& mesh);

} // namespace Assetgen
