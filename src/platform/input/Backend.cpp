/*
 * Keeps one installed input backend and passes DirectInput object creation on to it; the caller
 * gets a failure and a null object while none is installed.
 */
#include "platform/input/Backend.h"

namespace input {

namespace {

// Installed on the main thread before the input library starts.
Backend* g_backend = nullptr;

} // namespace

Backend* installedBackend() { return g_backend; }

// Hands the old pointer back so that a scope can restore it; nothing is freed here.
Backend* installBackend(Backend* backend)
{
    Backend* previous = g_backend;
    g_backend = backend;
    return previous;
}

} // namespace input

HRESULT DirectInput8Create(void* /*moduleInstance*/, DWORD version, const GUID& interfaceId, IDirectInput8W** object,
                           os::CriticalSection& inputLock)
{
    if (object == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *object = nullptr;
    if (!(interfaceId == IID_IDirectInput8W)) {
        return DIERR_NOINTERFACE;
    }
    input::Backend* backend = input::installedBackend();
    if (backend == nullptr) {
        return DIERR_DEVICENOTREG;
    }
    return backend->createDirectInput(version, inputLock, object);
}
