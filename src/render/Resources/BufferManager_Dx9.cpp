/*
 * Holds the device side and the error reports that the vertex and index buffer managers share.
 * Construction only stores the device; the lost and reset events arrive after connectDevice() is
 * called. A loss hands the manager to unloadForDeviceLoss, and the reset that follows resumes its
 * updates.
 */
#include "render/Resources/BufferManager_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/FsNode.h"
#include "render/Device_Dx9.h"
#include "render/Resources/DeviceLossReload.h"

namespace Render {

BufferManager_Dx9::BufferManager_Dx9(Device_Dx9* device, std::uint32_t managerId, const char* statusPageName)
    : m_device(device)
{
    setManagerId(managerId);
    registerStatsPage(statusPageName);
}

// Lets go of both connections while the members and the base that the handlers work on still
// exist.
BufferManager_Dx9::~BufferManager_Dx9()
{
    m_lostConnection.reset();
    m_resetConnection.reset();
}

void BufferManager_Dx9::connectDevice()
{
    // A manager without a device is allowed: it connects nothing, and d3dDevice() gives null.
    if (m_device == nullptr) {
        return;
    }
    m_lostConnection = m_device->lostDelegate().connect(this, &BufferManager_Dx9::onDeviceLost);
    m_resetConnection = m_device->resetDelegate().connect(this, &BufferManager_Dx9::onDeviceReset);
}

void BufferManager_Dx9::onDeviceLost(Device*) { unloadForDeviceLoss(*this); }

void BufferManager_Dx9::onDeviceReset(Device*) { resumeUpdates(); }

IDirect3DDevice9* BufferManager_Dx9::d3dDevice() const
{
    return m_device != nullptr ? m_device->d3dDevice() : nullptr;
}

std::string BufferManager_Dx9::pathOf(const ResourceData& data)
{
    return data.node() != nullptr ? data.node()->path() : std::string("?");
}

void BufferManager_Dx9::reportRefused(const ResourceData& data, const char* file, int line, const char* function,
                                      const char* refusal)
{
    Core::raiseReport(kErrorCode, file, line, function, "%s refused: %s", pathOf(data).c_str(), refusal);
}

// Returns to finishLoad, which then drops the buffer and fails that one load.
void BufferManager_Dx9::reportNotLocked(const ResourceData& data, const char* file, int line, const char* function)
{
    Core::raiseReport(kErrorCode, file, line, function, "%s: the new buffer could not be locked",
                      pathOf(data).c_str());
}

// Must not return, because lockForReadBack would go on to hand out a null pointer. It is also
// reached when the lock succeeds without giving a pointer; the code shown is then a success code.
void BufferManager_Dx9::raiseLockFailed(const char* file, int line, const char* function, HRESULT locked)
{
    Core::raiseErrorF(kErrorCode, file, line, function, "Vertexbuffer lock failed: %08x",
                      static_cast<unsigned>(locked));
}

} // namespace Render
