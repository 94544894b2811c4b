#include "render/Resources/DeviceDataManager.h"

#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "render/Resources/DeviceDataManagers.h"

#include <cstring>
#include <string>

namespace Render {

namespace {

// Site code of the managers' reports.
constexpr std::uint32_t kReportCode = 0x2108;

std::string pathOf(const Core::ResourceManagerBase::ResourceData& data)
{
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

// The state record of the words at the front of the file; none for a file shorter than the record.
template <class Record, class Words>
Core::RefPtr<Record> readStateWords(const Core::Buffer& bytes, const char* function,
                                    const Core::ResourceManagerBase::ResourceData& data)
{
    Words record;
    constexpr std::size_t kBytes = sizeof(std::uint32_t) * Words::kWordCount;
    if (bytes.data() == nullptr || bytes.size() < kBytes) {
        CORE_REPORT(kReportCode, function, "%s refused: %zu bytes, a state record takes %zu",
                    pathOf(data).c_str(), static_cast<std::size_t>(bytes.size()), kBytes);
        return {};
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < Words::kWordCount; ++i) {
        const unsigned char* at = raw + i * 4;
        record.words[i] = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                          static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    }
    return Core::makeRef<Record>(record);
}

} // namespace

const char* DeviceDataManagerBase::statusPageName(std::uint32_t kind)
{
    switch (kind) {
    case kMaterialManagerId:
        return "material.xml";
    case kBlendStateManagerId:
        return "blendstate.xml";
    case kSamplerStateManagerId:
        return "samplerstate.xml";
    case kDepthStencilStateManagerId:
        return "depthstencilstate.xml";
    case kRasterStateManagerId:
        return "rasterstate.xml";
    case kVertexShaderManagerId:
        return "vertexshader.xml";
    case kPixelShaderManagerId:
        return "pixelshader.xml";
    default:
        return nullptr;
    }
}

template <class Object, class Data, std::uint32_t kind>
DeviceDataManager<Object, Data, kind>::DeviceDataManager(Device* device, std::uint32_t defaultPathHash)
    : m_device(device)
{
    registerStatsPage(statusPageName(kind));
    m_default = Core::RefPtr<Object>::adopt(static_cast<Object*>(getResource(defaultPathHash).release()));
    if (m_default) {
        load(defaultPathHash);
    }
    setManagerId(kind);
}

template <class Object, class Data, std::uint32_t kind>
DeviceDataManager<Object, Data, kind>::~DeviceDataManager() = default;

template <class Object, class Data, std::uint32_t kind>
Core::RefPtr<Core::ResourceBase> DeviceDataManager<Object, Data, kind>::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new Object(data, *this));
}

template <class Object, class Data, std::uint32_t kind>
std::unique_ptr<Core::ResourceManagerBase::ResourceData>
DeviceDataManager<Object, Data, kind>::createData(std::uint32_t id)
{
    return createDataOf<DeviceData>(id);
}

template <class Object, class Data, std::uint32_t kind>
bool DeviceDataManager<Object, Data, kind>::loadData(ResourceData& base, Core::Buffer& buffer)
{
    auto& data = static_cast<DeviceData&>(base);
    constexpr const char* kFunction = "Render::DeviceDataManager::loadData";
    if constexpr (std::is_same_v<Data, MaterialData>) {
        data.object = MaterialData::load(m_device, buffer.data(), buffer.size(), pathOf(data).c_str());
    } else if constexpr (std::is_same_v<Data, SamplerData_Dx9>) {
        data.object = readStateWords<SamplerData_Dx9, SamplerData>(buffer, kFunction, data);
    } else if constexpr (std::is_same_v<Data, BlendData_Dx9>) {
        data.object = readStateWords<BlendData_Dx9, BlendData>(buffer, kFunction, data);
    } else if constexpr (std::is_same_v<Data, DepthStencilData_Dx9>) {
        data.object = readStateWords<DepthStencilData_Dx9, DepthStencilData>(buffer, kFunction, data);
    } else {
        static_assert(std::is_same_v<Data, RasterData_Dx9>, "a device record of its own kind");
        data.object = readStateWords<RasterData_Dx9, RasterData>(buffer, kFunction, data);
    }
    return static_cast<bool>(data.object);
}

template <class Object, class Data, std::uint32_t kind>
bool DeviceDataManager<Object, Data, kind>::unloadData(ResourceData& base)
{
    static_cast<DeviceData&>(base).object.reset();
    return true;
}

template <class Object, class Data, std::uint32_t kind>
bool DeviceDataManager<Object, Data, kind>::visitData(ResourceData&, void*)
{
    return false;
}

template class DeviceDataManager<Material, MaterialData, DeviceDataManagerBase::kMaterialManagerId>;
template class DeviceDataManager<PipelineState_Dx9<BlendData>, BlendData_Dx9,
                                 DeviceDataManagerBase::kBlendStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<SamplerData>, SamplerData_Dx9,
                                 DeviceDataManagerBase::kSamplerStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<DepthStencilData>, DepthStencilData_Dx9,
                                 DeviceDataManagerBase::kDepthStencilStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<RasterData>, RasterData_Dx9,
                                 DeviceDataManagerBase::kRasterStateManagerId>;

} // namespace Render
