#pragma once
#include "core/Messaging/Delegate.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "platform/render/D3d9.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Render {

class Device;
class Device_Dx9;

// What the vertex and index buffer managers share: the device they create buffers on, its
// lost and reset events, and the steps of placing contents in a new buffer and reading them
// back at an unload.
class BufferManager_Dx9 : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kErrorCode = 0x2108;

    ~BufferManager_Dx9() override;

    // Connects the device's lost and reset events.
    void connectDevice();

    void onDeviceLost(Device* device);
    void onDeviceReset(Device* device);

protected:
    BufferManager_Dx9(Device_Dx9* device, std::uint32_t managerId, const char* statusPageName);

    // The device's Direct3D device, or null.
    IDirect3DDevice9* d3dDevice() const;

    // The record's file path, or "?".
    static std::string pathOf(const ResourceData& data);
    // Reports a stored form the reader refused.
    static void reportRefused(const ResourceData& data, const char* file, int line, const char* function,
                              const char* refusal);
    // Reports a new buffer that could not be locked for its contents.
    static void reportNotLocked(const ResourceData& data, const char* file, int line, const char* function);

    // Adds the record's id to the std::vector<std::uint32_t> argument when it holds a
    // default-pool buffer.
    template <class Data>
    static void collectDefaultPool(const Data& data, void* argument)
    {
        if (data.buffer && data.description.Pool == D3DPOOL_DEFAULT) {
            static_cast<std::vector<std::uint32_t>*>(argument)->push_back(data.id());
        }
    }

    // Locks lockSize bytes from the start (0: all of them) and copies size bytes of source
    // there, or zeros when source is null. False when the lock fails.
    template <class Buffer>
    static bool fill(Buffer& buffer, std::uint32_t lockSize, const void* source, std::size_t size)
    {
        void* target = nullptr;
        if (FAILED(buffer.Lock(0, lockSize, &target, 0)) || target == nullptr) {
            return false;
        }
        if (source != nullptr) {
            std::memcpy(target, source, size);
        } else {
            std::memset(target, 0, size);
        }
        buffer.Unlock();
        return true;
    }

    // The end of a load: a buffer whose contents could not be placed is reported and dropped
    // (it would draw garbage); otherwise the record takes the created buffer's description and
    // size and lets its memory copy go.
    template <class Data, class Buffer>
    static bool finishLoad(Data& data, Buffer& made, bool filled, const char* file, int line, const char* function)
    {
        if (!filled) {
            reportNotLocked(data, file, line, function);
            data.buffer.reset(nullptr);
            data.setSize(0);
            return false;
        }
        std::vector<char>().swap(data.memoryCopy);
        made.GetDesc(&data.description);
        data.setSize(data.description.Size);
        return true;
    }

    // Locks the whole buffer for reading; a failed lock raises the unload error.
    template <class Buffer>
    static const char* lockForReadBack(Buffer& buffer, const char* file, int line, const char* function)
    {
        void* source = nullptr;
        const HRESULT locked = buffer.Lock(0, 0, &source, D3DLOCK_READONLY);
        if (FAILED(locked) || source == nullptr) {
            raiseLockFailed(file, line, function, locked);
        }
        return static_cast<const char*>(source);
    }

private:
    [[noreturn]] static void raiseLockFailed(const char* file, int line, const char* function, HRESULT locked);

    Device_Dx9* m_device;
    Core::DelegateBase::ConnectionRef m_lostConnection;
    Core::DelegateBase::ConnectionRef m_resetConnection;
};

} // namespace Render
