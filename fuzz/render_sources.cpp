// The renderer's sources (state-block and render-target texts, material and texture-shader XML)
// come from the game's data and from archives and folders the player can fill. Each parser must
// read any bytes without reading or writing past them: the text parsers always give a record of
// their full size, the XML converters give nothing for text that is not their document. What
// the material converter writes, the material reader must take; a texture shader's passes keep
// at most four targets. A material group without a usable entry and without a default name may
// end in its fatal report, nothing else may.
#include "FatalReports.h"
#include "RenderStandIns.h"

#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Device_Dx9.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Resources/Conversions/MatSourceHandle.h"
#include "render/Resources/Conversions/RenderTargetHandle_Dx9.h"
#include "render/Resources/Conversions/StateBlockHandle_Dx9.h"
#include "render/Resources/Conversions/TextureShaderHandle.h"
#include "render/Texture.h"
#include "render/VertexShader.h"
#include "services/serialization/TypeLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

Render::Device_Dx9* g_device = nullptr;

template <class T>
void install()
{
    FuzzSupport::installStandIn<T>(*g_device);
}

void quiet(std::uint32_t, int level, const char*, int)
{
    if (level == Core::ReportLevelError) {
        throw FatalReport{};
    }
}

void expectSize(const Core::RefPtr<Core::Buffer>& record, std::uint32_t size)
{
    if (!record || record->size() != size) {
        __builtin_trap(); // a text always gives a whole record
    }
    volatile char sink = 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        sink = static_cast<char>(sink ^ record->data()[i]);
    }
}

void parseTexts(std::string_view text)
{
    Render::StateBlockHandle_Dx9 blocks(0, Render::StateBlockHandle_Dx9::Blend);
    expectSize(blocks.loadBlendData(text), 44);
    expectSize(blocks.loadDepthStencilData(text), 52);
    expectSize(blocks.loadSamplerData(text), 40);
    expectSize(blocks.loadRasterData(text), 20);
    Render::RenderTargetHandle_Dx9 target(0);
    expectSize(target.loadRenderTargetData(text), 32);
}

void convertMaterial(std::string_view text)
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = Render::MatSourceHandle::convert(*g_device, text);
    } catch (const FatalReport&) {
        return; // a group without a usable entry or a default name
    }
    if (!bytes) {
        return;
    }
    const auto material = Render::MaterialData::load(g_device, bytes->data(), bytes->size(), "fuzz.mat");
    if (!material) {
        __builtin_trap(); // what the converter writes, the reader takes
    }
}

void convertTextureShader(std::string_view text)
{
    const auto passes = Render::TextureShaderHandle::readPasses(*g_device, text);
    if (!passes) {
        return;
    }
    for (const auto& pass : *passes) {
        if (pass.targetCount > Render::TextureShaderHandle::kMaxTargets || !pass.set) {
            __builtin_trap();
        }
    }
    const std::vector<std::uint8_t> bytes = Render::TextureShaderHandle::save(*g_device, *passes);
    if (bytes.size() < 4) {
        __builtin_trap();
    }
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
    install<Render::VertexShader>();
    install<Render::PixelShader>();
    install<Render::PipelineState<Render::BlendData>>();
    install<Render::PipelineState<Render::DepthStencilData>>();
    install<Render::PipelineState<Render::RasterData>>();
    install<Render::PipelineState<Render::SamplerData>>();
    install<Render::Texture>();
    Core::replaceReportSink(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t deviceCount = g_device->referenceCount();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parseTexts(text);
    convertMaterial(text);
    convertTextureShader(text);
    if (g_device->referenceCount() != deviceCount) {
        __builtin_trap(); // every handle and parameter made lets go of the device
    }
    return 0;
}
