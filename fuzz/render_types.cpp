// Stored render types come from files written elsewhere (material files, converted render data,
// archives on disk). The checked readers of state sets and material files must refuse damaged
// bytes without ending the process, reading past them or leaving an object behind; whatever
// they accept must hold only parameters with values, and save and load again to the same bytes.
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Device_Dx9.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Texture.h"
#include "render/VertexShader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Render::MaterialData;
using Render::StateSet;

Serialization::TypeLibrary* g_library = nullptr;
Render::Device_Dx9* g_device = nullptr; // import 1 of every archive

// Resources of class T for any path hash but those whose low byte is 0xEE, which name no file;
// nothing is ever loaded.
template <class T>
class StandInManager : public Core::ResourceManagerBase {
public:
    static inline StandInManager* current = nullptr;

    static Core::ReferencedObject* create(Render::Device*, std::uint32_t pathHash)
    {
        return current->getResource(pathHash).release();
    }

    std::unique_ptr<ResourceData> createData(std::uint32_t id) override
    {
        return (id & 0xFFu) != 0xEEu ? std::make_unique<ResourceData>(id, nullptr) : nullptr;
    }
    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override
    {
        return Core::RefPtr<Core::ResourceBase>::adopt(new T(data, *this));
    }
    bool loadData(ResourceData&, Core::Buffer&) override { return true; }
    bool unloadData(ResourceData&) override { return true; }
};

template <class T>
void install()
{
    StandInManager<T>::current = new StandInManager<T>(); // lives as long as the process
    g_device->registerCreator(T::kTypeName, &StandInManager<T>::create);
}

Core::RefPtr<StateSet> loadSet(const std::uint8_t* data, std::size_t size)
{
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
    in.registerImport(g_device);
    Core::RefPtr<StateSet> set;
    g_library->loadConstruct(in, set);
    if (in.failed()) {
        set.reset(); // the archive takes the rest apart
    }
    return set;
}

std::vector<std::uint8_t> saveSet(const StateSet* set)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    out.registerImport(g_device);
    g_library->saveConstruct(out, set);
    return bytes;
}

// The material file form: a leading byte, then the body.
std::vector<std::uint8_t> saveMaterial(const MaterialData& material)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    out.registerImport(g_device);
    out.saveScalar(std::uint8_t{0});
    material.saveArchive(out);
    return bytes;
}

void checkParameters(const StateSet* set)
{
    if (set == nullptr) {
        return;
    }
    for (const auto& parameter : set->parameters()) {
        if (!parameter || !parameter->isValid()) {
            __builtin_trap(); // a set takes only parameters that hold their value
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

    g_device = new Render::Device_Dx9(); // registers the stored render types
    install<Render::VertexShader>();
    install<Render::PixelShader>();
    install<Render::PipelineState<Render::BlendData>>();
    install<Render::PipelineState<Render::DepthStencilData>>();
    install<Render::PipelineState<Render::RasterData>>();
    install<Render::PipelineState<Render::SamplerData>>();
    install<Render::Texture>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t deviceCount = g_device->referenceCount();

    if (const Core::RefPtr<StateSet> set = loadSet(data, size)) {
        checkParameters(set.get());
        const std::vector<std::uint8_t> once = saveSet(set.get());
        const Core::RefPtr<StateSet> again = loadSet(once.data(), once.size());
        if (!again || again->count() != set->count()) {
            __builtin_trap(); // what the set wrote, it must read
        }
        if (saveSet(again.get()) != once) {
            __builtin_trap();
        }
    }

    if (const Core::RefPtr<MaterialData> material = MaterialData::load(g_device, data, size, "input.mat")) {
        for (const MaterialData::Entry& entry : material->entries()) {
            checkParameters(entry.set.get());
        }
        checkParameters(material->current());
        const std::vector<std::uint8_t> once = saveMaterial(*material);
        const Core::RefPtr<MaterialData> again = MaterialData::load(g_device, once.data(), once.size(), "again.mat");
        if (!again || again->entries().size() != material->entries().size()) {
            __builtin_trap();
        }
        if (saveMaterial(*again) != once) {
            __builtin_trap();
        }
    }

    if (g_device->referenceCount() != deviceCount) {
        __builtin_trap(); // an import is never counted
    }
    return 0;
}
