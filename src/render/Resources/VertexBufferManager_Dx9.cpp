#include "render/Resources/VertexBufferManager_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "render/Device_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/DeviceLossReload.h"
#include "render/VertexBuffer_Dx9.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Render {

namespace {

constexpr const char* kSourceFile = ".\\Resources\\VertexBufferManager_Dx9";
constexpr float kRepairedExtent = 5.0f;

// A box whose minimum is not below its maximum on x, y or z (an empty or unset box) becomes
// the box of half-size 5 around the origin.
void repairBounds(std::array<float, 8>& bounds)
{
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!(bounds[axis] < bounds[4 + axis])) {
            bounds = {-kRepairedExtent, -kRepairedExtent, -kRepairedExtent, 0.0f,
                      kRepairedExtent,  kRepairedExtent,  kRepairedExtent,  0.0f};
            return;
        }
    }
}

std::string pathOf(const Core::ResourceManagerBase::ResourceData& data)
{
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

} // namespace

VertexBufferManager_Dx9::VertexBufferManager_Dx9(Device_Dx9* device) : m_device(device)
{
    setManagerId(kManagerId);
    registerStatsPage(kStatusPageName);
}

VertexBufferManager_Dx9::~VertexBufferManager_Dx9()
{
    m_lostConnection.reset();
    m_resetConnection.reset();
}

void VertexBufferManager_Dx9::connectDevice()
{
    if (m_device == nullptr) {
        return;
    }
    m_lostConnection = m_device->lostDelegate().connect(this, &VertexBufferManager_Dx9::onDeviceLost);
    m_resetConnection = m_device->resetDelegate().connect(this, &VertexBufferManager_Dx9::onDeviceReset);
}

Core::RefPtr<Core::ResourceBase> VertexBufferManager_Dx9::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new VertexBuffer_Dx9(static_cast<VertexBufferData&>(data), *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> VertexBufferManager_Dx9::createData(std::uint32_t id)
{
    return createDataOf<VertexBufferData>(id);
}

bool VertexBufferManager_Dx9::loadData(ResourceData& base, Core::Buffer& bytes)
{
    auto& data = static_cast<VertexBufferData&>(base);
    const std::array<float, 8> remembered = data.bounds;

    VertexBufferForm form;
    if (const char* refusal = form.read(bytes.data(), bytes.size())) {
        Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::VertexBufferManager_Dx9::loadData",
                          "%s refused: %s", pathOf(data).c_str(), refusal);
        data.setSize(0);
        return false;
    }
    data.description = form.description;
    data.channels = std::move(form.channels);
    data.stride = form.stride;
    data.hasData = form.hasData;
    data.bounds = form.bounds;
    repairBounds(data.bounds);

    IDirect3DDevice9* device = m_device != nullptr ? m_device->d3dDevice() : nullptr;
    IDirect3DVertexBuffer9* made = nullptr;
    const D3DVERTEXBUFFER_DESC& wanted = data.description;
    if (device == nullptr ||
        FAILED(device->CreateVertexBuffer(wanted.Size, wanted.Usage, wanted.FVF, wanted.Pool, &made, nullptr)) ||
        made == nullptr) {
        data.setSize(0);
        return false;
    }
    data.buffer.reset(made);
    made->Release();

    const std::uint32_t size = wanted.Size;
    void* target = nullptr;
    bool filled = false;
    if (form.contents != nullptr) {
        if (SUCCEEDED(made->Lock(0, 0, &target, 0)) && target != nullptr) {
            std::memcpy(target, form.contents, size);
            made->Unlock();
            filled = true;
        }
    } else if (!data.memoryCopy.empty()) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(data.memoryCopy.size(), size));
        if (SUCCEEDED(made->Lock(0, count, &target, 0)) && target != nullptr) {
            std::memcpy(target, data.memoryCopy.data(), count);
            made->Unlock();
            filled = true;
        }
        data.bounds = remembered;
    } else if (SUCCEEDED(made->Lock(0, 0, &target, 0)) && target != nullptr) {
        std::memset(target, 0, size);
        made->Unlock();
        filled = true;
    }
    if (!filled) {
        // A buffer whose contents could not be placed would draw garbage.
        Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::VertexBufferManager_Dx9::loadData",
                          "%s: the new buffer could not be locked", pathOf(data).c_str());
        data.buffer.reset(nullptr);
        data.setSize(0);
        return false;
    }

    std::vector<char>().swap(data.memoryCopy);
    made->GetDesc(&data.description);
    data.setSize(data.description.Size);
    return true;
}

bool VertexBufferManager_Dx9::unloadData(ResourceData& base)
{
    auto& data = static_cast<VertexBufferData&>(base);
    IDirect3DVertexBuffer9* buffer = data.buffer.get();
    if (buffer == nullptr) {
        return true;
    }
    if (data.description.Pool != D3DPOOL_DEFAULT && (data.description.Usage & D3DUSAGE_WRITEONLY) == 0) {
        const std::uint32_t size = data.description.Size;
        if (data.memoryCopy.size() < size) {
            data.memoryCopy.resize(size);
        }
        void* source = nullptr;
        const HRESULT locked = buffer->Lock(0, 0, &source, D3DLOCK_READONLY);
        if (FAILED(locked) || source == nullptr) {
            Core::raiseErrorF(kErrorCode, kSourceFile, __LINE__, "Render::VertexBufferManager_Dx9::onUnload",
                              "Vertexbuffer lock failed: %08x", static_cast<unsigned>(locked));
        }
        std::memcpy(data.memoryCopy.data(), source, size);
        buffer->Unlock();
    }
    data.buffer.reset(nullptr);
    return true;
}

bool VertexBufferManager_Dx9::visitData(ResourceData& base, void* argument)
{
    const auto& data = static_cast<const VertexBufferData&>(base);
    if (data.buffer && data.description.Pool == D3DPOOL_DEFAULT) {
        static_cast<std::vector<std::uint32_t>*>(argument)->push_back(data.id());
    }
    return true;
}

void VertexBufferManager_Dx9::onDeviceLost(Device*) { unloadForDeviceLoss(*this); }

void VertexBufferManager_Dx9::onDeviceReset(Device*) { resumeUpdates(); }

} // namespace Render
