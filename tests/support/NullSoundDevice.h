#pragma once
// While it lives every new sound event system gets a null device with the script (and, when
// asked, a ring-buffer system for voice chat); the last device made stays readable.
#include "platform/audio/RingSystem.h"
#include "platform/sound/NullDevice.h"

#include <memory>

namespace TestSupport {

class NullSoundDevice {
public:
    explicit NullSoundDevice(sndkit::NullDevice::Script script = sndkit::NullDevice::Script{}, bool voice = false)
        : m_script(std::move(script)), m_voice(voice)
    {
        m_previous = sndkit::replaceDeviceFactory([this] {
            auto ring = m_voice ? std::make_unique<audio::RingSystem>() : nullptr;
            lastRing = ring.get();
            auto device = std::make_unique<sndkit::NullDevice>(m_script, std::move(ring));
            last = device.get();
            return device;
        });
    }
    ~NullSoundDevice() { sndkit::replaceDeviceFactory(std::move(m_previous)); }
    NullSoundDevice(const NullSoundDevice&) = delete;
    NullSoundDevice& operator=(const NullSoundDevice&) = delete;

    sndkit::NullDevice* last = nullptr;     // owned by its event system
    audio::RingSystem* lastRing = nullptr;  // owned by its device

private:
    sndkit::NullDevice::Script m_script;
    bool m_voice;
    sndkit::DeviceFactory m_previous;
};

} // namespace TestSupport
