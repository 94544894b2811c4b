/*
 * The constructor builds a chain of COM objects, adapter first, then device, then the two surfaces
 * taken from the device, and the destructor lets them go with the adapter last. When the device
 * cannot be created the surfaces stay null, so a test asks made() before it uses them.
 */
#pragma once
// A null-reference recording device with its adapter and its implicit back buffer and D24S8
// depth-stencil surface, windowed at the given back-buffer size; everything is released with it.
#include "platform/render/D3d9.h"

namespace TestSupport {

class RecordingDeviceSetup {
public:
    RecordingDeviceSetup(UINT width, UINT height) : adapter(Direct3DCreate9(D3D_SDK_VERSION))
    {
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = width;
        parameters.BackBufferHeight = height;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &parameters, &device)) ||
            device == nullptr) {
            // Covers both ways to fail, an error code and a null device, so that made() answers
            // false for either.
            device = nullptr;
            return;
        }
        // Both getters add a reference for the caller, which is why the destructor releases the
        // surfaces separately from the device.
        device->GetRenderTarget(0, &backBuffer);
        device->GetDepthStencilSurface(&depthStencil);
    }
    ~RecordingDeviceSetup()
    {
        safeRelease(backBuffer);
        safeRelease(depthStencil);
        safeRelease(device);
        safeRelease(adapter);
    }
    RecordingDeviceSetup(const RecordingDeviceSetup&) = delete;
    RecordingDeviceSetup& operator=(const RecordingDeviceSetup&) = delete;

    bool made() const { return device != nullptr && backBuffer != nullptr && depthStencil != nullptr; }

    IDirect3D9* adapter = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
};

} // namespace TestSupport
