/*
 * Turns frames of 16-bit mono speech into Speex packets and back, one frame a call. The sample
 * rate picks the mode and the mode fixes the frame size, from which the work buffers are sized, so
 * both ends need the same mode. Encoding can first run a preprocessor that reduces noise or drops
 * the frame as silence. The library carries state from frame to frame, so each stream needs its
 * own object and its frames in order.
 */
#include "platform/audio/SpeexCodec.h"

#include <speex/speex.h>
#include <speex/speex_preprocess.h>

#include <algorithm>

namespace audio {

namespace {

const SpeexMode* modeFor(std::uint32_t sampleRate)
{
    // Each limit belongs to the lower band: 8000 is narrowband, 11025 wideband and 44100
    // ultra-wideband.
    if (sampleRate <= 8000) {
        return speex_lib_get_mode(SPEEX_MODEID_NB);
    }
    if (sampleRate <= 16000) {
        return speex_lib_get_mode(SPEEX_MODEID_WB);
    }
    return speex_lib_get_mode(SPEEX_MODEID_UWB);
}

} // namespace

struct SpeexEncoder::State {
    void* encoder = nullptr;
    SpeexPreprocessState* preprocess = nullptr;
    SpeexBits bits{};
    std::vector<spx_int16_t> work;
};

SpeexEncoder::SpeexEncoder(std::uint32_t sampleRate) : m_state(std::make_unique<State>())
{
    m_state->encoder = speex_encoder_init(modeFor(sampleRate));
    // One variable serves both controls: it carries the rate in, then receives the frame size, 160
    // samples for narrowband. The preprocessor and the work buffer need that size, so they come
    // after.
    spx_int32_t value = static_cast<spx_int32_t>(sampleRate);
    speex_encoder_ctl(m_state->encoder, SPEEX_SET_SAMPLING_RATE, &value);
    speex_encoder_ctl(m_state->encoder, SPEEX_GET_FRAME_SIZE, &value);
    m_frameSize = static_cast<std::uint32_t>(value);
    m_state->preprocess = speex_preprocess_state_init(static_cast<int>(m_frameSize), static_cast<int>(sampleRate));
    speex_bits_init(&m_state->bits);
    m_state->work.resize(m_frameSize);
    // The setters need the preprocessor to exist. They set flag and library together, so encode
    // does not depend on the library's defaults.
    setVoiceActivityDetection(false);
    setNoiseSuppression(false);
}

SpeexEncoder::~SpeexEncoder()
{
    speex_bits_destroy(&m_state->bits);
    speex_preprocess_state_destroy(m_state->preprocess);
    speex_encoder_destroy(m_state->encoder);
}

void SpeexEncoder::setComplexity(int complexity)
{
    spx_int32_t value = complexity;
    speex_encoder_ctl(m_state->encoder, SPEEX_SET_COMPLEXITY, &value);
}

void SpeexEncoder::setVariableBitRate(bool on)
{
    spx_int32_t value = on ? 1 : 0;
    speex_encoder_ctl(m_state->encoder, SPEEX_SET_VBR, &value);
}

void SpeexEncoder::setVoiceActivityDetection(bool on)
{
    m_vad = on;
    spx_int32_t value = on ? 1 : 0;
    speex_preprocess_ctl(m_state->preprocess, SPEEX_PREPROCESS_SET_VAD, &value);
}

void SpeexEncoder::setNoiseSuppression(bool on)
{
    m_denoise = on;
    spx_int32_t value = on ? 1 : 0;
    speex_preprocess_ctl(m_state->preprocess, SPEEX_PREPROCESS_SET_DENOISE, &value);
}

bool SpeexEncoder::encode(std::span<const std::int16_t> frame, std::vector<std::uint8_t>& out)
{
    // Emptied first, so a false answer leaves no bytes of an earlier frame behind.
    out.clear();
    if (frame.size() < m_frameSize) {
        return false;
    }
    // The preprocessor and the encoder may overwrite their input, hence the copy. Samples beyond
    // one frame are ignored.
    std::copy_n(frame.begin(), m_frameSize, m_state->work.begin());
    if (m_vad || m_denoise) {
        const int speech = speex_preprocess_run(m_state->preprocess, m_state->work.data());
        // The result counts only with detection on. A silent frame never reaches the encoder,
        // whose state stays as the last encoded frame left it.
        if (m_vad && speech == 0) {
            return false;
        }
    }
    // Without the reset this frame's bits would follow those of the one before.
    speex_bits_reset(&m_state->bits);
    speex_encode_int(m_state->encoder, m_state->work.data(), &m_state->bits);
    out.resize(static_cast<std::size_t>(speex_bits_nbytes(&m_state->bits)));
    const int written = speex_bits_write(&m_state->bits, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size()));
    // Cut to what was written; a negative result becomes 0 instead of a huge size.
    out.resize(static_cast<std::size_t>(std::max(written, 0)));
    return !out.empty();
}

struct SpeexDecoder::State {
    void* decoder = nullptr;
    SpeexBits bits{};
    std::vector<spx_int16_t> work;
};

SpeexDecoder::SpeexDecoder(std::uint32_t sampleRate) : m_state(std::make_unique<State>())
{
    m_state->decoder = speex_decoder_init(modeFor(sampleRate));
    spx_int32_t value = static_cast<spx_int32_t>(sampleRate);
    speex_decoder_ctl(m_state->decoder, SPEEX_SET_SAMPLING_RATE, &value);
    speex_decoder_ctl(m_state->decoder, SPEEX_GET_FRAME_SIZE, &value);
    m_frameSize = static_cast<std::uint32_t>(value);
    // The variable still holds the frame size here; 1 switches the perceptual enhancer on.
    value = 1;
    speex_decoder_ctl(m_state->decoder, SPEEX_SET_ENH, &value);
    speex_bits_init(&m_state->bits);
    m_state->work.resize(m_frameSize);
}

SpeexDecoder::~SpeexDecoder()
{
    speex_bits_destroy(&m_state->bits);
    speex_decoder_destroy(m_state->decoder);
}

bool SpeexDecoder::decode(std::span<const std::uint8_t> encoded, std::span<std::int16_t> out)
{
    // Checked before the decoder is touched, so a refused packet changes neither its state nor
    // out.
    if (encoded.empty() || encoded.size() > kMaxFrameBytes || out.size() < m_frameSize) {
        return false;
    }
    // The decoder reads the bits it is given; a copy of them keeps the sender's bytes read-only.
    std::vector<char> bytes(encoded.begin(), encoded.end());
    speex_bits_read_from(&m_state->bits, bytes.data(), static_cast<int>(bytes.size()));
    // Anything but 0 means the stream ended or is corrupt. Decoding into the work buffer leaves
    // out unwritten in that case.
    if (speex_decode_int(m_state->decoder, &m_state->bits, m_state->work.data()) != 0) {
        return false;
    }
    std::copy_n(m_state->work.begin(), m_frameSize, out.begin());
    return true;
}

} // namespace audio
