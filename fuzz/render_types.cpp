// Stored render types come from files written elsewhere (material files, converted render data,
// archives on disk). The checked readers of state sets and material files must refuse damaged
// bytes without ending the process, reading past them or leaving an object behind; whatever
// they accept must hold only parameters with values, and save and load again to the same bytes.
//
// The client configuration "/ini/clientdata.dat" holds the same bodies and may come from an
// archive as well: its reader ends damaged bytes in the fatal report naming the file (or the
// archive's report of an unknown type or import) and keeps nothing of them; a file it takes
// answers the look-ups and saves and loads again to the same bytes. MERCHANT_FUZZ_SEEDS=<folder>
// fuzz_render_types writes the bundled configuration in every file version as seeds and leaves.
#include "FatalReports.h"
#include "RenderStandIns.h"

#include "client/ClientConfig.h"
#include "client/ClientConfigCompiler.h"
#include "client/ClientConfigData.h"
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
#include "services/serialization/Fields.h"
#include "services/serialization/TypeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Render::MaterialData;
using Render::StateSet;

Serialization::TypeLibrary* g_library = nullptr;
Render::Device_Dx9* g_device = nullptr; // import 1 of every archive

template <class T>
void install()
{
    FuzzSupport::installStandIn<T>(*g_device);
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

volatile std::uint32_t g_sink;

std::string bundledSource(const char* name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The bundled configuration in each file version.
void writeClientDataSeeds(const std::string& folder)
{
    const std::string sources[] = {bundledSource("contextparameter.ini"), bundledSource("client.ini"),
                                   bundledSource("critter.ini"), bundledSource("animation.ini"),
                                   bundledSource("subtitles.ini")};
    Client::ClientConfigCompiler::SourceTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = sources[i];
    }
    const Client::ClientConfigData data = Client::ClientConfigCompiler::compile(texts);
    for (std::uint8_t version = 0; version <= Client::ClientConfigData::kFileVersion; ++version) {
        std::vector<std::uint8_t> bytes;
        {
            kit::ArrayStreamWriter stream(bytes);
            Serialization::BinaryOutArchive archive(stream);
            archive.saveScalar(version);
            Serialization::FieldWriter writer(archive);
            Client::ClientConfigData::fields(data, writer, version);
        }
        std::ofstream(folder + "/clientdata-version-" + std::to_string(version), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// The look-ups with indices around the arrays' ends.
void queryClientConfig(const Client::ClientConfig& config)
{
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < 20; ++i) {
        sum += config.getEventVideo(i, i % 2 == 0) != nullptr ? 1 : 0;
        sum += config.getRivalVideo(i, i % 2 == 0) != nullptr ? 1 : 0;
        sum += config.getTutorialSubtitles(i) != nullptr ? 1 : 0;
        sum += config.getAdvisorTipSubtitle(i) != nullptr ? 1 : 0;
        sum += config.getRivalSubtitle(i % 9, i) != nullptr ? 1 : 0;
    }
    for (std::uint32_t type = 0; type < 52; ++type) {
        sum += static_cast<std::uint32_t>(std::string(config.getConstructionEffect(type)).size());
    }
    checkParameters(config.data.contextParameters.get());
    auto copies = Core::makeRef<StateSet>();
    config.cloneContextParameters(copies.get());
    std::vector<Core::RefPtr<Client::ParameterSetting>> bound;
    config.bindDefaultTownSet(bound, copies.get());
    sum += copies->count() + static_cast<std::uint32_t>(bound.size());
    for (const auto& [name, timeData] : config.timeDataByName) {
        sum += static_cast<std::uint32_t>(timeData->values.size());
    }
    g_sink = sum;
}

void loadClientConfig(const std::uint8_t* data, std::size_t size)
{
    Client::ClientConfig config;
    if (endsInFatalReport([&] { config.load(data, size); })) {
        if (config.isReady() || config.data.contextParameters) {
            __builtin_trap(); // a refused file leaves nothing behind
        }
        return;
    }
    queryClientConfig(config);
    const std::vector<std::uint8_t> once = config.data.save();
    Client::ClientConfig again;
    if (endsInFatalReport([&] { again.load(once.data(), once.size()); })) {
        __builtin_trap(); // what the program writes, it must read
    }
    if (again.data.save() != once) {
        __builtin_trap();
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
    Client::ClientConfig::registerTypes();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        writeClientDataSeeds(folder);
        std::exit(0);
    }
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

    loadClientConfig(data, size);

    if (g_device->referenceCount() != deviceCount) {
        __builtin_trap(); // an import is never counted
    }
    return 0;
}
