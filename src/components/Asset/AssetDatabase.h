#pragma once
#include "components/Asset/Asset.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Core {
class Buffer;
} // namespace Core

namespace Render {
class Device;
class ParticleUnit;
class Terrain;
class Unit;
} // namespace Render

namespace Components {

class MeshDataManager;
class SoundComponent;

// The client's assets by name, read once from "/ini/assets.dat" together with every render
// mesh they name. When a loose "/assets" folder is mounted, that file is generated from the
// asset files in it each time it is opened. A missing asset falls back to "invalid".
// Main thread only, apart from the build of the generated file.
class AssetDatabase : public Core::ReferencedObject {
public:
    // Report channel of the asset messages (and site code of the asset reports).
    static constexpr std::uint32_t kReportChannel = 201508;
    static constexpr const char* kDatabasePath = "/ini/assets.dat";
    static constexpr const char* kSourceFolder = "/assets";
    static constexpr const char* kFallbackName = "invalid";
    // Bytes the build's output starts with room for.
    static constexpr std::size_t kBuildCapacity = 0x20000;

    // Registers the stored types, makes the mesh-data manager the current one and, when
    // "/assets" is mounted, puts the generated "/ini/assets.dat" in front of any shipped one.
    explicit AssetDatabase(Render::Device* device);
    ~AssetDatabase() override;

    // The asset of the name, else the fallback asset (reported), else none.
    virtual Core::RefPtr<Asset> asset(const char* name);
    // The asset of the name, or none: no fallback and no report.
    Core::RefPtr<Asset> findAsset(const char* name) const;
    // One loading step; true once every asset and every render mesh of them is read, or once
    // it is known that there is no database to read (reported).
    virtual bool load();

    // One asset file's XML text: its asset, or none when it does not parse (reported) or its
    // root is not an "Asset" element.
    static Core::RefPtr<Asset> loadResource(const Core::Buffer& text);
    // The compiled form of the assets, appended to the bytes.
    static void writeAssets(std::vector<std::uint8_t>& bytes, const std::vector<Core::RefPtr<Asset>>& assets);
    // The assets of a compiled database's bytes, in stored order (the null entries left out).
    // Damaged bytes end in a fatal report.
    static std::vector<Core::RefPtr<Asset>> readAssets(const void* data, std::size_t size);

    // A render unit of the material: its material resource, vector and texture parameters.
    static Core::RefPtr<Render::Unit> createMaterialUnit(const AssetMaterial& material, Render::Device* device);
    // Puts the material's unit and bucket mask into a particle system's unit.
    static void createEffectUnit(const AssetMaterial& material, Render::Device* device, Render::ParticleUnit& unit);
    // The terrain of the group, loaded with its sections' units; none when it fails or the group
    // has no terrain.
    static Core::RefPtr<Render::Terrain> createTerrain(const AssetTerrainGroup& group, Render::Device* device);
    // A sound component holding the group's events, then its sounds.
    static Core::RefPtr<SoundComponent> createSoundComponent(const AssetSoundGroup& group);
    // Runs the render-mesh step for every mesh of the asset; true when none is pending.
    static bool isAssetLoaded(Asset& asset, AssetDatabase& database);
    // True when the mesh needs no more work (a picking mesh, a mesh read, or one whose file
    // is missing); otherwise starts or finishes reading its file.
    static bool loadRenderMesh(AssetMesh& mesh, AssetDatabase& database);

    // A counted object the client attaches and the database only keeps.
    void setAuxiliary(Core::ReferencedObject* object) { m_auxiliary = object; }
    Core::ReferencedObject* auxiliary() const { return m_auxiliary.get(); }
    Render::Device* device() const { return m_device.get(); }
    std::size_t assetCount() const { return m_assets.size(); }

private:
    // Puts the generated database file into "/ini" when "/assets" is mounted.
    void registerGeneratedFile();
    void readSource(const Core::Buffer& bytes);
    // Ends loading with no asset and reports why.
    void finishEmpty(const char* cause);

    std::unordered_map<std::string, Core::RefPtr<Asset>> m_assets;
    const char* m_fallbackName;
    std::uint32_t m_generatedPath = 0;
    Core::RefPtr<Core::GenericResource> m_source;
    bool m_sourceRead = false;
    Core::RefPtr<Core::ReferencedObject> m_auxiliary;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<MeshDataManager> m_meshData;
};

} // namespace Components
