/*
 * Makes the zero-filled sample buffers and cuts a wrapping stretch of one into at most two
 * contiguous spans.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

namespace audio {

Sound::Sound(std::uint32_t sampleRate, std::uint32_t lengthSamples)
    : m_sampleRate(sampleRate), m_samples(lengthSamples, 0)
{
}

Sound::Region Sound::lock(std::uint32_t offset, std::uint32_t count)
{
    const std::uint32_t length = lengthSamples();
    if (length == 0) {
        return {};
    }
    offset %= length;
    count = std::min(count, length);
    // What fits before the end; the rest starts again at 0. With length 10, offset 8 and count 5,
    // first is samples 8 and 9, second is samples 0 to 2.
    const std::uint32_t head = std::min(count, length - offset);
    Region region;
    region.first = std::span<std::int16_t>(m_samples).subspan(offset, head);
    region.second = std::span<std::int16_t>(m_samples).subspan(0, count - head);
    return region;
}

Result System::createSound(std::uint32_t sampleRate, std::uint32_t lengthSamples, std::unique_ptr<Sound>& sound)
{
    if (sampleRate == 0 || lengthSamples == 0) {
        return Result::invalidParam;
    }
    sound = std::make_unique<Sound>(sampleRate, lengthSamples);
    return Result::ok;
}

} // namespace audio
