#pragma once
// The least world map a client starts with: the asset "worldmapasset" drawing a render mesh of
// one node "worldmap" and, after it, one node "town%02d" per town at the given positions. The
// view manager's start waits for it.
#include "support/Bytes.h"
#include "support/StartedCore.h"
#include "services/serialization/TypeLibrary.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

inline FolderFiles worldMapFiles(const std::vector<std::array<float, 3>>& towns = {})
{
    const auto matrix = [](Bytes& bytes, float x, float y, float z) {
        const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
        for (const auto& row : rows) {
            bytes.u8(0).f32(row[0]).f32(row[1]).f32(row[2]).f32(row[3]);
        }
    };
    const auto count = static_cast<std::uint32_t>(1 + towns.size());
    Bytes mesh;
    mesh.u32(Serialization::TypeLibrary::keyOf("Components::RenderMeshData")).u8(0).u32(0x31000001);
    mesh.u8(0).u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        char name[32] = "worldmap";
        if (i > 0) {
            std::snprintf(name, sizeof name, "town%02u", i - 1);
        }
        const std::string text = name;
        // Transform i, no skin, the name, no geometry.
        mesh.u8(0).u32(i).u32(0xFFFFFFFF).u8(0).u32(static_cast<std::uint32_t>(text.size() + 1)).text(text).u8(0);
        mesh.u8(0).u32(0);
    }
    mesh.u8(0).u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        mesh.u8(0);
        if (i == 0) {
            matrix(mesh, 0, 0, 0);
        } else {
            matrix(mesh, towns[i - 1][0], towns[i - 1][1], towns[i - 1][2]);
        }
    }
    mesh.u8(0).u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        mesh.u32(0xFFFFFFFF);
    }
    mesh.u8(0).u32(0);
    return {{"assets/worldmapasset.xml", R"(<Asset name="worldmapasset"><MeshGroup name="worldmap">)"
                                         R"(<Mesh name="/meshes/worldmap.mesh" type="mesh"/></MeshGroup></Asset>)"},
            {"meshes/worldmap.mesh", std::string(mesh.get().begin(), mesh.get().end())}};
}

} // namespace TestSupport
