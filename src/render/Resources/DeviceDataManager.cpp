/*
 * Loads material, pipeline-state and shader files into device records, with one template serving
 * each kind. loadData() picks the reader at compile time from the record type: state files are
 * plain words copied into a record, materials have their own loader, and shaders are compiled if
 * they are text, relocated against the device's global constant table and then created in
 * Direct3D. The result is kept in the holder of the resource's DeviceData, and an empty holder
 * means the load failed. The template bodies live here, so the instantiations at the end decide
 * which managers can be linked.
 */
#include "render/Resources/DeviceDataManager.h"

#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "render/Device_Dx9.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/ShaderRelocation.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Render {

namespace {

// Site code of the managers' reports.
constexpr std::uint32_t kReportCode = 0x2108;

std::string pathOf(const Core::ResourceManagerBase::ResourceData& data)
{
    // Used for report texts, where a record without a file node still needs something to print.
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

// The state record of the words at the front of the file; none for a file shorter than the record.
template <class Record, class Words>
Core::RefPtr<Record> readStateWords(const Core::Buffer& bytes, const char* function,
                                    const Core::ResourceManagerBase::ResourceData& data)
{
    Words record;
    constexpr std::size_t kBytes = sizeof(std::uint32_t) * Words::kWordCount;
    // The size is a minimum: a longer file is accepted and the bytes behind the record are
    // ignored.
    if (bytes.data() == nullptr || bytes.size() < kBytes) {
        CORE_REPORT(kReportCode, function, "%s refused: %zu bytes, a state record takes %zu",
                    pathOf(data).c_str(), static_cast<std::size_t>(bytes.size()), kBytes);
        return {};
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < Words::kWordCount; ++i) {
        const unsigned char* at = raw + i * 4;
        // Builds each word from single bytes, lowest first, so neither the buffer's alignment nor
        // the processor's byte order matters: 01 02 00 00 gives 0x0201, or 513.
        record.words[i] = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                          static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    }
    return Core::makeRef<Record>(record);
}

// The first token of a shader container: 0xFFFE (vertex) or 0xFFFF (pixel) over the version.
bool looksLikeShaderCode(const Core::Buffer& bytes)
{
    if (bytes.size() < 4) {
        return false;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // The token is stored lowest byte first, so its upper half sits in bytes 2 and 3: version 2.0
    // vertex code, 0xFFFE0200, begins 00 02 FE FF.
    return raw[3] == 0xFF && (raw[2] == 0xFE || raw[2] == 0xFF);
}

// The code to load: the file's own container, or the container compiled from a file of HLSL
// text (the built-in default shaders are text, with the entry points every effect has).
template <class Data>
bool shaderCode(const Core::Buffer& bytes, std::vector<DWORD>& code, std::size_t& size, const std::string& path)
{
    constexpr bool kVertex = std::is_same_v<Data, VertexShaderData>;
    if (looksLikeShaderCode(bytes)) {
        size = bytes.size();
        // Rounds up to whole words and fills with zeros, so 10 bytes take 3 words with the last
        // two bytes 0; size keeps the exact byte count for the calls that need it. The copy also
        // gives the code the alignment of DWORD and leaves the file's buffer unchanged by the
        // relocation.
        code.assign((size + 3) / 4, 0);
        std::memcpy(code.data(), bytes.data(), size);
        return true;
    }
    ID3DXBuffer* compiled = nullptr;
    ID3DXBuffer* errors = nullptr;
    // No macros and no include handler are passed, so the text has to be complete in itself. The
    // record type alone chooses the entry point and the 2.0 profile.
    const HRESULT result = D3DXCompileShader(bytes.data(), bytes.size(), nullptr, nullptr,
                                             kVertex ? "std_VS" : "std_PS",
                                             kVertex ? "vs_2_0" : "ps_2_0", Device_Dx9::kShaderCompileFlags,
                                             &compiled, &errors, nullptr);
    if (FAILED(result) || compiled == nullptr) {
        const char* text = errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : nullptr;
        // The message is printed by its length; without an error buffer the length is 0 and the
        // text empty, so the format never receives null.
        CORE_REPORT(kReportCode, "Render::DeviceDataManager::loadData", "%s did not compile:\n%.*s", path.c_str(),
                    errors != nullptr ? static_cast<int>(errors->GetBufferSize()) : 0, text != nullptr ? text : "");
        safeRelease(compiled);
        safeRelease(errors);
        return false;
    }
    size = compiled->GetBufferSize();
    code.assign((size + 3) / 4, 0);
    std::memcpy(code.data(), compiled->GetBufferPointer(), size);
    // The error buffer is released on success too, as the compiler can hand back warnings along
    // with valid code.
    safeRelease(compiled);
    safeRelease(errors);
    return true;
}

// Relocates a copy of the code against the global table, creates the Direct3D shader and reads
// the constant table's handles. False leaves the record as it was made.
template <class Data>
bool loadShader(Device* device, Data& record, const Core::Buffer& bytes, const std::string& path)
{
    constexpr bool kVertex = std::is_same_v<Data, VertexShaderData>;
    constexpr const char* kFunction = "Render::DeviceDataManager::loadData";
    // A device of another class gives null here, and the load then fails without a report.
    auto* owner = dynamic_cast<Device_Dx9*>(device);
    IDirect3DDevice9* d3d = owner != nullptr ? owner->d3dDevice() : nullptr;
    const ShaderConstantTable* global = kVertex ? Device_Dx9::vertexConstantTable() : Device_Dx9::pixelConstantTable();
    std::vector<DWORD> code;
    std::size_t size = 0;
    if (d3d == nullptr || global == nullptr || !shaderCode<Data>(bytes, code, size, path)) {
        return false;
    }
    // Must come before the creation and the constant table: Direct3D takes the code as it stands
    // at the call, and both have to see the same relocated registers.
    if (!relocateShader(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(code.data()), size), record.ownTable,
                        *global)) {
        return false;
    }
    HRESULT created;
    if constexpr (kVertex) {
        created = d3d->CreateVertexShader(code.data(), &record.shader);
    } else {
        created = d3d->CreatePixelShader(code.data(), &record.shader);
    }
    if (FAILED(created) || record.shader == nullptr) {
        CORE_REPORT(kReportCode, kFunction, "%s: the device made no shader of it", path.c_str());
        return false;
    }
    // Reads the table from the relocated words, so its register numbers match the shader just
    // created.
    if (FAILED(D3DXGetShaderConstantTableEx(code.data(), static_cast<UINT>(size), D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                            &record.constantTable)) ||
        record.constantTable == nullptr) {
        CORE_REPORT(kReportCode, kFunction, "%s: its constant table cannot be read", path.c_str());
        return false;
    }
    D3DXCONSTANTTABLE_DESC table;
    if (FAILED(record.constantTable->GetDesc(&table))) {
        return false;
    }
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    for (UINT i = 0; i < table.Constants; ++i) {
        const D3DXHANDLE handle = record.constantTable->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC description;
        // Both the room offered to GetConstantDesc and the number it returns, hence set again for
        // each constant.
        UINT count = 1;
        if (handle == nullptr || FAILED(record.constantTable->GetConstantDesc(handle, &description, &count))) {
            // One constant that cannot be described is passed over and does not fail the shader.
            continue;
        }
        // description.Name points into the constant table's own memory. The interned name is
        // stored instead when the string database exists; without it the stored pointer is good
        // only as long as record.constantTable lives. Samplers and other constants then go to
        // separate lists, each in table order.
        const char* name = strings != nullptr && description.Name != nullptr ? strings->intern(description.Name)
                                                                             : description.Name;
        (description.RegisterSet == D3DXRS_SAMPLER ? record.samplers : record.constants).emplace_back(name, handle);
    }
    // Reached only by a shader that loaded completely, so failed attempts are not counted.
    Device_Dx9::countShaderRebuild();
    return true;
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
    // release() hands the reference over to adopt(), so the count does not change on the way. The
    // downcast holds because createResource() makes Object and nothing else; a null result stays
    // null and skips the load. Virtual calls made during this constructor resolve to this class,
    // not to one derived from it.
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
    // Holds because createData() makes DeviceData for each record of this manager.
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
    } else if constexpr (std::is_same_v<Data, VertexShaderData> || std::is_same_v<Data, PixelShaderData>) {
        // loadShader() fills the record in place, so it has to exist first. On failure it may
        // already own a shader without a readable constant table; dropping it keeps dataOf() from
        // returning such a half-made record.
        data.object = std::make_unique<Data>();
        if (!loadShader(m_device, *data.object, buffer, pathOf(data))) {
            data.object.reset();
        }
    } else {
        // The last branch takes what is left, so a new record type without a branch of its own
        // stops the build here instead of being read as raster state.
        static_assert(std::is_same_v<Data, RasterData_Dx9>, "a device record of its own kind");
        data.object = readStateWords<RasterData_Dx9, RasterData>(buffer, kFunction, data);
    }
    return static_cast<bool>(data.object);
}

template <class Object, class Data, std::uint32_t kind>
bool DeviceDataManager<Object, Data, kind>::unloadData(ResourceData& base)
{
    // Drops the manager's hold only: a counted record lives on while someone else references it,
    // whereas a shader record, held by unique_ptr, is destroyed at once.
    static_cast<DeviceData&>(base).object.reset();
    return true;
}

template <class Object, class Data, std::uint32_t kind>
bool DeviceDataManager<Object, Data, kind>::visitData(ResourceData&, void*)
{
    return false;
}

// A new kind needs a line here, a branch in loadData() and a page name in statusPageName(). The
// shader managers derived through DeviceDataManagerRebuildCache use the two shader instantiations
// below as their base.
template class DeviceDataManager<Material, MaterialData, DeviceDataManagerBase::kMaterialManagerId>;
template class DeviceDataManager<PipelineState_Dx9<BlendData>, BlendData_Dx9,
                                 DeviceDataManagerBase::kBlendStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<SamplerData>, SamplerData_Dx9,
                                 DeviceDataManagerBase::kSamplerStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<DepthStencilData>, DepthStencilData_Dx9,
                                 DeviceDataManagerBase::kDepthStencilStateManagerId>;
template class DeviceDataManager<PipelineState_Dx9<RasterData>, RasterData_Dx9,
                                 DeviceDataManagerBase::kRasterStateManagerId>;
template class DeviceDataManager<VertexShader_Dx9, VertexShaderData, DeviceDataManagerBase::kVertexShaderManagerId>;
template class DeviceDataManager<PixelShader_Dx9, PixelShaderData, DeviceDataManagerBase::kPixelShaderManagerId>;

} // namespace Render
