// The asset files are the game's own data, but a loose "/assets" folder and the compiled
// "/ini/assets.dat" and render-mesh files may come from a folder the player can write. The
// builder must take any XML text without reading past it, and what it writes the reader must
// take back and write again to the same bytes. The readers of "/ini/assets.dat" and of render-
// mesh files may end damaged bytes in a fatal report, but never read past them; whatever they
// take writes and reads again to the same bytes. Every input is tried as each of the three.
// MERCHANT_FUZZ_SEEDS=<folder> fuzz_asset_database builds the folder's asset files (*.xml) into
// "assets.dat" there, writes a small render-mesh file "node.mesh" beside it and leaves.
#include "FatalReports.h"

#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Device_Dx9.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Components::Asset;
using Components::AssetDatabase;
using Components::RenderMeshData;

Render::Device_Dx9* g_device = nullptr; // import 1 of the render-mesh files

std::vector<std::uint8_t> write(const std::vector<Core::RefPtr<Asset>>& assets)
{
    std::vector<std::uint8_t> bytes;
    AssetDatabase::writeAssets(bytes, assets);
    return bytes;
}

// Bytes the program wrote itself: they must read, and write again unchanged.
void mustReadBack(const std::vector<std::uint8_t>& bytes)
{
    std::vector<Core::RefPtr<Asset>> assets;
    if (endsInFatalReport([&] { assets = AssetDatabase::readAssets(bytes.data(), bytes.size()); })) {
        __builtin_trap();
    }
    if (write(assets) != bytes) {
        __builtin_trap();
    }
}

void buildFromXml(const std::uint8_t* data, std::size_t size)
{
    const auto text = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(data, data + size));
    if (const Core::RefPtr<Asset> asset = AssetDatabase::loadResource(*text)) {
        mustReadBack(write({asset}));
    }
}

void readDatabase(const std::uint8_t* data, std::size_t size)
{
    std::vector<Core::RefPtr<Asset>> assets;
    if (!endsInFatalReport([&] { assets = AssetDatabase::readAssets(data, size); })) {
        mustReadBack(write(assets));
    }
}

std::vector<std::uint8_t> writeMesh(const RenderMeshData& mesh)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    out.registerImport(g_device);
    Serialization::TypeLibrary::instance()->saveConstruct(out, &mesh);
    out.finish();
    return bytes;
}

void readRenderMesh(const std::uint8_t* data, std::size_t size)
{
    Core::RefPtr<RenderMeshData> mesh;
    if (endsInFatalReport([&] { mesh = RenderMeshData::read(g_device, data, size); }) || !mesh) {
        return;
    }
    const std::vector<std::uint8_t> once = writeMesh(*mesh);
    Core::RefPtr<RenderMeshData> again;
    if (endsInFatalReport([&] { again = RenderMeshData::read(g_device, once.data(), once.size()); }) || !again) {
        __builtin_trap();
    }
    if (writeMesh(*again) != once) {
        __builtin_trap();
    }
}

// The compiled database of the folder's asset files and a render-mesh file of one node with an
// empty geometry slot and a skin.
void writeSeeds(const std::string& folder)
{
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml") {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    std::vector<Core::RefPtr<Asset>> assets;
    for (const auto& path : sources) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (auto asset = AssetDatabase::loadResource(*Core::makeRef<Core::ArrayBuffer<char>>(std::move(text)))) {
            assets.push_back(std::move(asset));
        }
    }
    const auto save = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    save("assets.dat", write(assets));

    auto mesh = Core::makeRef<RenderMeshData>();
    RenderMeshData::MeshNode node;
    node.transformIndex = 0;
    node.skinIndex = 0;
    node.name = Core::StringDatabase::instance()->intern("body");
    node.geometries.resize(1);
    node.sectionNames = {Core::StringDatabase::instance()->intern("hull")};
    mesh->nodes.push_back(node);
    mesh->transforms.push_back(Components::StoredMatrix::identityTransform());
    mesh->parents.push_back(-1);
    RenderMeshData::MeshSkin skin;
    skin.inverseBindMatrices.push_back(Components::StoredMatrix::identityTransform());
    skin.boneNames = {Core::StringDatabase::instance()->intern("root")};
    mesh->skins.push_back(skin);
    save("node.mesh", writeMesh(*mesh));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* strings = new Core::StringDatabase();
    Core::StringDatabase::replaceInstance(strings);
    strings->removeReference(); // the singleton's reference keeps it
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference();
    g_device = new Render::Device_Dx9(); // registers the stored render types
    Asset::registerType();
    RenderMeshData::registerType();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    buildFromXml(data, size);
    readDatabase(data, size);
    readRenderMesh(data, size);
    return 0;
}
