/*
 * Brings the compiled database into memory in steps and turns its records into render, terrain and
 * sound objects. Repeated calls of load() first request the file, then decode it into m_assets,
 * then advance the render meshes of every asset until none is pending. Lookups by name read the
 * same map, so they find nothing before the file is decoded. The static write and read functions
 * share one byte layout and rely on the types that the constructor registers.
 */
#include "components/Asset/AssetDatabase.h"

#include "components/Asset/AssetDbHandle.h"
#include "components/Component.h"
#include "components/GeneratedFile.h"
#include "components/MeshDataManager.h"
#include "components/SoundComponent.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Device.h"
#include "render/Material.h"
#include "render/Particles/ParticleUnit.h"
#include "render/PipelineState.h"
#include "render/Terrain.h"
#include "render/Texture.h"
#include "render/TextureParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace Components {

namespace {

// The whole name must match, case included. A null section matches nothing, so createTerrain puts
// such a material among the mesh units.
bool sectionIs(const AssetMaterial& material, const char* name)
{
    return material.section != nullptr && std::strcmp(material.section, name) == 0;
}

} // namespace

AssetDatabase::AssetDatabase(Render::Device* device) : m_fallbackName(internName(kFallbackName)), m_device(device)
{
    Asset::registerType();
    RenderMeshData::registerType();
    m_meshData = Core::makeRef<MeshDataManager>();
    // Has to happen before any asset is decoded: the load hook of each picking mesh asks the
    // current manager for its triangles.
    MeshDataManager::replaceInstance(m_meshData.get());
    registerGeneratedFile();
}

AssetDatabase::~AssetDatabase()
{
    // Members are destroyed in reverse order of declaration, so m_meshData would go before
    // m_assets. Clearing the map here releases the database's hold on the assets while the manager
    // is still held and not yet replaced.
    m_assets.clear();
    // Another database may have put its own manager in place since.
    if (MeshDataManager::instance() == m_meshData.get()) {
        MeshDataManager::replaceInstance(nullptr);
    }
}

void AssetDatabase::registerGeneratedFile()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    // A nonzero m_generatedPath marks the file as registered already. Without the folder it stays
    // 0 and nothing is put in front of a shipped database.
    if (m_generatedPath != 0 || root == nullptr || root->findNode(kSourceFolder) == nullptr) {
        return;
    }
    m_generatedPath = Core::hashString(0, kDatabasePath);
    insertGeneratedFile("ini", "assets.dat",
                        Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
                            new Core::FsCustomHandleFactory<AssetDbHandle>()));
}

Core::RefPtr<Asset> AssetDatabase::asset(const char* name)
{
    // A std::string key cannot be built from null, so a null name is looked up as the empty text.
    // That is also the key of an asset stored without a name.
    if (const auto found = m_assets.find(name != nullptr ? name : ""); found != m_assets.end()) {
        return found->second;
    }
    const auto fallback = m_assets.find(m_fallbackName);
    CORE_REPORT(kReportChannel, "Components::AssetDatabase::asset",
                "fallback asset '%s' for missing asset '%s' not found in database", m_fallbackName,
                name != nullptr ? name : "");
    return fallback != m_assets.end() ? fallback->second : Core::RefPtr<Asset>();
}

Core::RefPtr<Asset> AssetDatabase::findAsset(const char* name) const
{
    const auto found = m_assets.find(name != nullptr ? name : "");
    return found != m_assets.end() ? found->second : Core::RefPtr<Asset>();
}

bool AssetDatabase::load()
{
    // A filled map means the file is decoded, so from then on each call only advances the render
    // meshes.
    if (!m_assets.empty()) {
        bool loaded = true;
        for (auto& [name, asset] : m_assets) {
            // The call stands before "&& loaded" so that it still runs after an earlier asset was
            // found pending. The other way round, the files of later assets would not be requested
            // until the earlier ones were done.
            loaded = isAssetLoaded(*asset, *this) && loaded;
        }
        return loaded;
    }
    // The map is empty at this point, so a source that was read, or given up by finishEmpty, has
    // nothing left to wait for.
    if (m_sourceRead) {
        return true; // a database without assets
    }
    if (!m_source) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        const std::uint32_t path = Core::hashString(0, kDatabasePath);
        Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(path) : Core::RefPtr<Core::ResourceBase>();
        if (!resource) {
            // Neither a shipped database nor an "/assets" folder: nothing will ever arrive.
            finishEmpty("not found");
            return true;
        }
        m_source = static_cast<Core::GenericResource*>(resource.get());
        m_source->requestLoad();
        return false;
    }
    // Failure ends loading for good: finishEmpty sets m_sourceRead, and the next call returns true
    // above without requesting the file again.
    if (m_source->hasFailed()) {
        finishEmpty("could not be read");
        return true;
    }
    if (m_source->isLoaded()) {
        // The local reference keeps the buffer alive while readSource works on its raw bytes. A
        // resource that is loaded but has no buffer is treated like a failed one.
        if (const Core::RefPtr<Core::Buffer> bytes = m_source->buffer()) {
            readSource(*bytes);
        } else {
            finishEmpty("could not be read");
            return true;
        }
    }
    // Also reached right after readSource: the meshes have not been stepped yet, so the next call
    // either starts on them or finds the database empty.
    return false;
}

void AssetDatabase::finishEmpty(const char* cause)
{
    m_sourceRead = true;
    m_source = nullptr;
    CORE_REPORT(kReportChannel, "Components::AssetDatabase::load", "%s %s", kDatabasePath, cause);
}

void AssetDatabase::readSource(const Core::Buffer& bytes)
{
    // The assets come in stored order, which decides between equal names: emplace leaves the
    // existing entry alone, and the later asset is released with the temporary vector.
    for (Core::RefPtr<Asset>& asset : readAssets(bytes.data(), bytes.size())) {
        // Of two assets with one name the first stays.
        m_assets.emplace(asset->name(), std::move(asset));
    }
    m_sourceRead = true;
    if (m_assets.empty()) {
        CORE_REPORT(kReportChannel, "Components::AssetDatabase::load", "%s holds no asset", kDatabasePath);
    }
}

Core::RefPtr<Asset> AssetDatabase::loadResource(const Core::Buffer& text)
{
    // Parse takes no length and reads up to a zero byte, which the buffer need not have at its
    // end. The string copy supplies it.
    const std::string copy(text.data(), text.size());
    TiXmlDocument document;
    document.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document.Error()) {
        CORE_REPORT(kReportChannel, "Components::AssetDatabase::loadResource", "Error parsing XML file: %s\n",
                    document.ErrorDesc());
        return {};
    }
    auto asset = Core::makeRef<Asset>();
    if (!asset->parse(document.FirstChildElement())) {
        return {};
    }
    return asset;
}

// Writes a version byte, a 32-bit count and then one typed object for each asset; readAssets has
// to follow the same order. An empty list is still written, with count 0, and load() then reports
// a database without assets.
void AssetDatabase::writeAssets(std::vector<std::uint8_t>& bytes, const std::vector<Core::RefPtr<Asset>>& assets)
{
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    out.writeUInt8(0);
    out.writeUInt32(static_cast<std::uint32_t>(assets.size()));
    for (const Core::RefPtr<Asset>& asset : assets) {
        library.saveConstruct(out, asset.get());
    }
    out.finish();
}

std::vector<Core::RefPtr<Asset>> AssetDatabase::readAssets(const void* data, std::size_t size)
{
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Fatal);
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    // The version byte is read only to move on to the count; its value is not looked at.
    in.loadScalar<std::uint8_t>();
    // Each entry takes at least its type key.
    const std::uint32_t count = in.readCount(4);
    std::vector<Core::RefPtr<Asset>> assets;
    assets.reserve(in.capacityFor(count, 4));
    // A failure stops the loop before the next entry, and what was collected until then is
    // returned. The result can therefore be shorter than the stored count.
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Asset> asset;
        library.loadConstruct(in, asset);
        if (asset) {
            assets.push_back(std::move(asset));
        }
    }
    return assets;
}

Core::RefPtr<Render::Unit> AssetDatabase::createMaterialUnit(const AssetMaterial& material, Render::Device* device)
{
    if (device == nullptr) {
        return {};
    }
    Core::RefPtr<Render::Unit> unit = device->create<Render::Unit>();
    if (!unit) {
        return {};
    }
    const bool namesShader = material.shader != nullptr && material.shader[0] != '\0';
    // A material that names no shader is created with id 0, which also keeps a null text away from
    // hashString. If the device gives no material, the unit goes without one and still gets its
    // parameters.
    if (const auto shader = device->create<Render::Material>(namesShader ? Core::hashString(0, material.shader) : 0)) {
        shader->requestLoad();
        unit->setMaterial(shader.get());
    }
    Render::StateSet* parameters = unit->stateSet();
    for (const AssetVectorParam& vector : material.vectors) {
        const Render::Vector4 value{vector.value[0], vector.value[1], vector.value[2], vector.value[3]};
        parameters->add(Core::makeRef<Render::VectorParameter>(vector.name, value).get());
    }
    // Asked once for all textures. On a device without a creator for sampler states, each texture
    // parameter is made with a null sampler instead.
    const bool makesSamplers = device->findCreator(Render::TextureParameter::SamplerState::kTypeName) != nullptr;
    for (const AssetTextureParam& texture : material.textures) {
        const auto image = device->create<Render::Texture>(texture.texture);
        // Only this one parameter is left out; the remaining textures are still added.
        if (!image) {
            continue;
        }
        image->requestLoad();
        Core::RefPtr<Render::TextureParameter::SamplerState> sampler;
        if (makesSamplers) {
            sampler = device->create<Render::TextureParameter::SamplerState>(texture.sampler);
            if (sampler) {
                sampler->requestLoad();
            }
        }
        parameters->add(
            Core::makeRef<Render::TextureParameter>(texture.name, device, image.get(), sampler.get()).get());
    }
    return unit;
}

void AssetDatabase::createEffectUnit(const AssetMaterial& material, Render::Device* device, Render::ParticleUnit& unit)
{
    // The particle unit keeps its own mesh and "g_World"; it takes the material's shader and
    // parameters and draws in the material's buckets.
    const Core::RefPtr<Render::Unit> made = createMaterialUnit(material, device);
    Render::Unit* target = unit.renderUnit();
    // createMaterialUnit gives none without a device. In that case the particle unit keeps the
    // material and parameters it has.
    if (made && target != nullptr) {
        target->setMaterial(made->material());
        if (Render::StateSet* parameters = target->stateSet(); parameters != nullptr && made->stateSet() != nullptr) {
            for (const Core::RefPtr<Render::BaseParameter>& parameter : made->stateSet()->parameters()) {
                parameters->add(parameter.get());
            }
        }
    }
    // Set in every case, even when no material or parameters could be taken over.
    unit.setBatchMask(material.buckets);
}

Core::RefPtr<Render::Terrain> AssetDatabase::createTerrain(const AssetTerrainGroup& group, Render::Device* device)
{
    if (device == nullptr || !group.terrain) {
        return {};
    }
    const AssetTerrain& terrain = *group.terrain;
    Render::TerrainDescription description;
    description.heightMap = terrain.heightmap;
    description.blendMap = terrain.blendmap;
    description.overlayMap = terrain.overlaymap;
    description.sectorSize = static_cast<std::int32_t>(terrain.sectorSize);
    description.sectorsAcross = terrain.sectorsX;
    description.sectorsDown = terrain.sectorsY;
    description.scale = terrain.scaling;
    description.position = terrain.position;
    description.waterDepth = terrain.waterDepth;
    description.sectorTextures = terrain.sectorTextures;
    description.primarySampler = terrain.primarySampler;
    // Only the three named sections add a pass mask, in material order; other materials become
    // mesh units without one. For example, "grass" with buckets 4, "rock" with 2 and "terrain"
    // with 1 give the masks 4, 1 and one mesh unit. If a named section occurs twice, the later
    // unit replaces the earlier, but both masks stay.
    for (const AssetMaterial& material : group.materials) {
        Core::RefPtr<Render::Unit> unit = createMaterialUnit(material, device);
        if (sectionIs(material, "grass")) {
            description.passMasks.push_back(material.buckets);
            description.grassUnit = std::move(unit);
        } else if (sectionIs(material, "water")) {
            description.passMasks.push_back(material.buckets);
            description.waterUnit = std::move(unit);
        } else if (sectionIs(material, "terrain")) {
            description.passMasks.push_back(material.buckets);
            description.baseUnit = std::move(unit);
        } else {
            description.meshUnits.push_back(std::move(unit));
        }
    }
    Core::RefPtr<Render::Terrain> made = device->create<Render::Terrain>();
    if (!made || !made->load(device, description)) {
        return {};
    }
    return made;
}

// Both lists are entered under the group's own name, and the kind passed to addSound is what tells
// an event from a sound.
Core::RefPtr<SoundComponent> AssetDatabase::createSoundComponent(const AssetSoundGroup& group)
{
    auto component = Core::makeRef<SoundComponent>();
    for (const AssetSoundEntry& event : group.events) {
        component->addSound(group.name, SoundComponent::kEvent, event.name, event.value);
    }
    for (const AssetSoundEntry& sound : group.sounds) {
        component->addSound(group.name, SoundComponent::kSound, sound.name, sound.value);
    }
    return component;
}

bool AssetDatabase::isAssetLoaded(Asset& asset, AssetDatabase& database)
{
    bool loaded = true;
    for (AssetMeshGroup& group : asset.meshGroups) {
        for (AssetMesh& mesh : group.meshes) {
            // As in load(), the step runs before the test of "loaded". With three unread meshes,
            // one pass requests all three files rather than just the first.
            loaded = loadRenderMesh(mesh, database) && loaded;
        }
    }
    return loaded;
}

// Needs at least two calls for a file that exists: the first requests it and returns false, and a
// later one decodes it once the resource has loaded.
bool AssetDatabase::loadRenderMesh(AssetMesh& mesh, AssetDatabase& database)
{
    if (mesh.kind != AssetMesh::RenderMesh || mesh.read || mesh.absent) {
        return true;
    }
    if (!mesh.renderResource) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(mesh.file) : Core::RefPtr<Core::ResourceBase>();
        if (!resource) {
            // Remembered so that later calls return at once instead of looking the file up again.
            // Having no resource manager counts as a missing file too.
            mesh.absent = true;
            return true;
        }
        mesh.renderResource = static_cast<Core::GenericResource*>(resource.get());
        mesh.renderResource->requestLoad();
        return false;
    }
    if (mesh.renderResource->hasFailed()) {
        // A file that cannot be read counts as missing, so that loading still finishes.
        mesh.renderResource.reset();
        mesh.absent = true;
        return true;
    }
    if (!mesh.renderResource->isLoaded()) {
        return false;
    }
    if (const Core::RefPtr<Core::Buffer> bytes = mesh.renderResource->buffer()) {
        mesh.meshData = RenderMeshData::read(database.device(), bytes->data(), bytes->size());
    }
    mesh.renderResource.reset();
    // Set even when the resource had no buffer or decoding gave no mesh, so "read" means finished,
    // and meshData can still be null.
    mesh.read = true;
    return true;
}

} // namespace Components
