#pragma once
// Where input devices come from: the installed backend answers the DirectInput-shaped and
// XInput-shaped seams (DirectInput.h, XInput.h). SDL for players (SdlBackend.h), the fake
// backend for tests (FakeBackend.h); without one installed there is no input at all.

#include "platform/input/DirectInput.h"
#include "platform/input/XInput.h"

#include <cstdint>

namespace input {

class Backend {
public:
    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    virtual ~Backend() = default;

    // A new DirectInput object whose devices guard their buffers with `inputLock`; a failure
    // result where the backend has no input.
    virtual HRESULT createDirectInput(DWORD version, os::CriticalSection& inputLock, IDirectInput8W** object) = 0;
    // The pad library, or null where there is none. It stays valid while the backend is installed.
    virtual XInputLibrary* loadXInput() = 0;
    // Whether an attached device of the product is served by the pad library. `vendorProduct`
    // holds the vendor id in the low 16 bits and the product id in the high 16 bits.
    virtual bool isXInputProduct(std::uint32_t vendorProduct) = 0;
};

// The installed backend, or null.
Backend* installedBackend();
// Installs a backend (null: none); answers the previous one. The caller keeps it alive while
// installed and while anything made by it lives.
Backend* installBackend(Backend* backend);

// Installs a backend for a scope and puts the previous one back.
class ScopedBackend {
public:
    explicit ScopedBackend(Backend& backend) : m_previous(installBackend(&backend)) {}
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;
    ~ScopedBackend() { installBackend(m_previous); }

private:
    Backend* m_previous;
};

} // namespace input
