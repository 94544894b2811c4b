#pragma once
// Speex voice frames: an encoder (with the optional voice activity detection and noise
// suppression of the preprocessor) and a decoder. Narrow band up to 8000 Hz, wide band up to
// 16000 Hz, ultra-wide band above.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace audio {

class SpeexEncoder {
public:
    explicit SpeexEncoder(std::uint32_t sampleRate);
    ~SpeexEncoder();
    SpeexEncoder(const SpeexEncoder&) = delete;
    SpeexEncoder& operator=(const SpeexEncoder&) = delete;

    // Samples of one frame.
    std::uint32_t frameSize() const { return m_frameSize; }
    void setComplexity(int complexity);
    void setVariableBitRate(bool on);
    void setVoiceActivityDetection(bool on);
    void setNoiseSuppression(bool on);
    // Encodes one frame (frameSize samples) into `out`. False, with `out` empty, when voice
    // activity detection is on and the frame holds no speech.
    bool encode(std::span<const std::int16_t> frame, std::vector<std::uint8_t>& out);

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::uint32_t m_frameSize = 0;
    bool m_vad = false;
    bool m_denoise = false;
};

class SpeexDecoder {
public:
    // The most bytes one encoded frame may have.
    static constexpr std::size_t kMaxFrameBytes = 256;

    explicit SpeexDecoder(std::uint32_t sampleRate);
    ~SpeexDecoder();
    SpeexDecoder(const SpeexDecoder&) = delete;
    SpeexDecoder& operator=(const SpeexDecoder&) = delete;

    std::uint32_t frameSize() const { return m_frameSize; }
    // Decodes one encoded frame into frameSize samples; false (and `out` untouched) for an empty,
    // oversized or undecodable frame.
    bool decode(std::span<const std::uint8_t> encoded, std::span<std::int16_t> out);

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::uint32_t m_frameSize = 0;
};

} // namespace audio
