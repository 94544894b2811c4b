// Pick files (the triangle data of mesh entries) are the game's own data: a damaged file must end
// in the archive's fatal report, never in a read past its bytes or a huge allocation. A file the
// reader takes holds indices within its vertices, survives the ray test of a mesh entry, and
// saves and loads again to the same bytes. MERCHANT_FUZZ_SEEDS=<folder> fuzz_mesh_data writes
// archives of generated meshes as seeds and leaves.
#include "FatalReports.h"

#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Visibility/List.h"
#include "render/Visibility/MeshData.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Visibility::MeshData;

Serialization::TypeLibrary* g_library = nullptr;

// Reads two references (a file may name the same mesh twice); null when the reading ended in a
// fatal report.
std::vector<Core::RefPtr<MeshData>> load(const std::uint8_t* data, std::size_t size)
{
    std::vector<Core::RefPtr<MeshData>> loaded(2);
    const bool fatal = endsInFatalReport([&] {
        kit::MemoryStreamReader stream(data, size);
        Serialization::BinaryInArchive in(stream);
        for (auto& mesh : loaded) {
            if (in.remaining() == 0) {
                break;
            }
            g_library->loadConstruct(in, mesh);
        }
    });
    if (fatal) {
        loaded.clear();
    }
    return loaded;
}

std::vector<std::uint8_t> save(const std::vector<const MeshData*>& meshes)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    for (const MeshData* mesh : meshes) {
        g_library->saveConstruct(out, mesh);
    }
    return bytes;
}

// A box of the size as twelve triangles over eight vertices of the stride (extra floats 7).
Core::RefPtr<MeshData> boxMesh(float x, float y, float z, std::uint32_t stride)
{
    std::vector<float> positions;
    for (int k = 0; k < 8; ++k) {
        positions.push_back((k & 1) != 0 ? x : 0.0f);
        positions.push_back((k & 2) != 0 ? y : 0.0f);
        positions.push_back((k & 4) != 0 ? z : 0.0f);
        for (std::uint32_t extra = 12; extra < stride; extra += 4) {
            positions.push_back(7.0f);
        }
    }
    auto mesh = Core::makeRef<MeshData>();
    mesh->setPositions(std::move(positions), stride);
    mesh->setIndices({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
    mesh->setBounds({{0, 0, 0, 0}, {x, y, z, 0}});
    return mesh;
}

void writeSeeds(const std::string& folder)
{
    const auto small = boxMesh(1, 2, 3, 12);
    const auto wide = boxMesh(40, 5, 12, 24);
    const auto empty = Core::makeRef<MeshData>();
    empty->setBounds({{-1, -1, -1, 0}, {1, 1, 1, 0}});
    const struct {
        const char* name;
        std::vector<const MeshData*> meshes;
    } seeds[] = {
        {"box", {small.get()}},
        {"wide-stride", {wide.get()}},
        {"empty", {empty.get()}},
        {"shared-twice", {small.get(), small.get()}},
        {"two-meshes", {small.get(), wide.get()}},
    };
    for (const auto& seed : seeds) {
        const std::vector<std::uint8_t> bytes = save(seed.meshes);
        std::ofstream(folder + "/" + seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Casts rays through the mesh's box from the six sides; the test must stay within its arrays.
void castRays(MeshData* mesh)
{
    const auto list = Core::makeRef<Visibility::List>();
    const auto entry = Core::RefPtr<Visibility::MeshVisible>::adopt(
        static_cast<Visibility::MeshVisible*>(list->create(Visibility::MeshVisible::kTypeName, nullptr).release()));
    entry->setMeshData(mesh);
    list->add(entry.get());
    const Visibility::Aabb& box = mesh->bounds();
    const Visibility::Vector4 centre = (box.min + box.max) * 0.5f;
    Visibility::Hits hits;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            Visibility::Vector4 from = centre;
            from[axis] = side * 1000.0f;
            list->rayQuery(from, centre, hits, true);
        }
    }
    for (const Visibility::Hit& hit : hits) {
        if (hit.userData != nullptr) {
            __builtin_trap(); // the entry was given no user data
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* strings = new Core::StringDatabase();
    Core::StringDatabase::replaceInstance(strings);
    strings->removeReference(); // the singleton's reference keeps it
    g_library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(g_library);
    g_library->removeReference();
    MeshData::registerType();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<Core::RefPtr<MeshData>> meshes = load(data, size);
    std::vector<const MeshData*> taken;
    for (const Core::RefPtr<MeshData>& mesh : meshes) {
        if (!mesh) {
            continue;
        }
        const std::uint32_t vertices = mesh->vertexCount();
        for (const std::uint16_t index : mesh->indices()) {
            if (index >= vertices) {
                __builtin_trap(); // the reader lets no index past the vertices through
            }
        }
        castRays(mesh.get());
        taken.push_back(mesh.get());
    }
    if (taken.empty()) {
        return 0;
    }
    const std::vector<std::uint8_t> once = save(taken);
    const std::vector<Core::RefPtr<MeshData>> again = load(once.data(), once.size());
    std::vector<const MeshData*> reread;
    for (const Core::RefPtr<MeshData>& mesh : again) {
        if (mesh) {
            reread.push_back(mesh.get());
        }
    }
    if (reread.size() != taken.size() || save(reread) != once) {
        __builtin_trap(); // what it wrote, it must read
    }
    return 0;
}
