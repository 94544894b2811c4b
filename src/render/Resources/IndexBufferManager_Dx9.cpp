#include "render/Resources/IndexBufferManager_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "render/Device_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/DeviceLossReload.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Render {

namespace {

constexpr const char* kSourceFile = ".\\Resources\\IndexBufferManager_Dx9";
constexpr int kUnloadLockLine = 86;

std::string pathOf(const Core::ResourceManagerBase::ResourceData& data)
{
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

} // namespace

IndexBufferManager_Dx9::IndexBufferManager_Dx9(Device_Dx9* device) : m_device(device)
{
    setManagerId(kManagerId);
    registerStatsPage(kStatusPageName);
}

IndexBufferManager_Dx9::~IndexBufferManager_Dx9()
{
    m_lostConnection.reset();
    m_resetConnection.reset();
}

void IndexBufferManager_Dx9::connectDevice()
{
    if (m_device == nullptr) {
        return;
    }
    m_lostConnection = m_device->lostDelegate().connect(this, &IndexBufferManager_Dx9::onDeviceLost);
    m_resetConnection = m_device->resetDelegate().connect(this, &IndexBufferManager_Dx9::onDeviceReset);
}

Core::RefPtr<Core::ResourceBase> IndexBufferManager_Dx9::createResource(ResourceData& data)
{
    return Core::RefPtr<Core::ResourceBase>::adopt(new IndexBuffer_Dx9(static_cast<IndexBufferData&>(data), *this));
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> IndexBufferManager_Dx9::createData(std::uint32_t id)
{
    return createDataOf<IndexBufferData>(id);
}

bool IndexBufferManager_Dx9::loadData(ResourceData& base, Core::Buffer& bytes)
{
    auto& data = static_cast<IndexBufferData&>(base);
    IndexBufferForm form;
    if (const char* refusal = form.read(bytes.data(), bytes.size())) {
        Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::IndexBufferManager_Dx9::loadData",
                          "%s refused: %s", pathOf(data).c_str(), refusal);
        data.setSize(0);
        return false;
    }
    data.description = form.description;
    data.hasData = form.hasData;
    // Contents that do not come from the file may have to be read back at an unload.
    if (data.hasData == 0) {
        data.description.Usage &= ~D3DUSAGE_WRITEONLY;
    }

    IDirect3DDevice9* device = m_device != nullptr ? m_device->d3dDevice() : nullptr;
    IDirect3DIndexBuffer9* made = nullptr;
    const D3DINDEXBUFFER_DESC& wanted = data.description;
    if (device == nullptr ||
        FAILED(device->CreateIndexBuffer(wanted.Size, wanted.Usage, wanted.Format, wanted.Pool, &made, nullptr)) ||
        made == nullptr) {
        std::vector<char>().swap(data.memoryCopy);
        data.setSize(0);
        return false;
    }
    data.buffer.reset(made);
    made->Release();

    const std::uint32_t size = wanted.Size;
    void* target = nullptr;
    bool filled = true;
    if (form.contents != nullptr) {
        filled = SUCCEEDED(made->Lock(0, 0, &target, 0)) && target != nullptr;
        if (filled) {
            std::memcpy(target, form.contents, size);
            made->Unlock();
        }
    } else if (!data.memoryCopy.empty()) {
        filled = SUCCEEDED(made->Lock(0, 0, &target, 0)) && target != nullptr;
        if (filled) {
            std::memcpy(target, data.memoryCopy.data(), std::min<std::size_t>(data.memoryCopy.size(), size));
            made->Unlock();
        }
    }
    std::vector<char>().swap(data.memoryCopy);
    if (!filled) {
        Core::raiseReport(kErrorCode, kSourceFile, __LINE__, "Render::IndexBufferManager_Dx9::loadData",
                          "%s: the new buffer could not be locked", pathOf(data).c_str());
        data.buffer.reset(nullptr);
        data.setSize(0);
        return false;
    }
    made->GetDesc(&data.description);
    data.setSize(data.description.Size);
    return true;
}

bool IndexBufferManager_Dx9::unloadData(ResourceData& base)
{
    auto& data = static_cast<IndexBufferData&>(base);
    IDirect3DIndexBuffer9* buffer = data.buffer.get();
    if (buffer == nullptr) {
        return true;
    }
    if (data.hasData == 0 && data.description.Pool != D3DPOOL_DEFAULT &&
        (data.description.Usage & D3DUSAGE_WRITEONLY) == 0) {
        const std::uint32_t size = data.description.Size;
        void* source = nullptr;
        const HRESULT locked = buffer->Lock(0, 0, &source, D3DLOCK_READONLY);
        if (FAILED(locked) || source == nullptr) {
            Core::raiseErrorF(kErrorCode, kSourceFile, kUnloadLockLine, "Render::IndexBufferManager_Dx9::onUnload",
                              "Vertexbuffer lock failed: %08x", static_cast<unsigned>(locked));
        }
        const char* from = static_cast<const char*>(source);
        data.memoryCopy.assign(from, from + size);
        buffer->Unlock();
    }
    data.buffer.reset(nullptr);
    return true;
}

bool IndexBufferManager_Dx9::visitData(ResourceData& base, void* argument)
{
    const auto& data = static_cast<const IndexBufferData&>(base);
    if (data.buffer && data.description.Pool == D3DPOOL_DEFAULT) {
        static_cast<std::vector<std::uint32_t>*>(argument)->push_back(data.id());
    }
    return true;
}

void IndexBufferManager_Dx9::onDeviceLost(Device*) { unloadForDeviceLoss(*this); }

void IndexBufferManager_Dx9::onDeviceReset(Device*) { resumeUpdates(); }

} // namespace Render
