// Samples decoded by libsndfile, read through the layer's file callbacks (or from memory).
#include "platform/sound/SoundKit.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace sndkit {

namespace {

// What a sample may be: mono or stereo, 8 to 96 kHz, at most SampleLimits::kMaxDecodedBytes
// decoded (a header that claims more is refused before anything is decoded).
constexpr int kMaxChannels = 2;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 96000;
// Counts single 16-bit values across all channels, so the frame limit has to be divided by the
// channel count: a stereo sample may hold half as many frames as a mono one.
constexpr sf_count_t kMaxSamples = static_cast<sf_count_t>(SampleLimits::kMaxDecodedBytes / sizeof(std::int16_t));

// Serves as the user pointer libsndfile hands back to each callback. The size and position are
// tracked here because the layer's callbacks only read and seek, while libsndfile also asks for
// the length and the current offset.
struct CallbackFile {
    void* handle = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

sf_count_t callbackLength(void* user) { return static_cast<CallbackFile*>(user)->size; }

// Turns all three whence modes into one absolute offset, as the layer's seek takes only that. With
// size 1000, SEEK_END and -100 gives 900. Seeking exactly to the end is allowed.
sf_count_t callbackSeek(sf_count_t offset, int whence, void* user)
{
    auto& file = *static_cast<CallbackFile*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target = file.position + offset;
    } else if (whence == SEEK_END) {
        target = file.size + offset;
    }
    // The layer's seek takes a 32-bit offset, so a larger target must be refused before the cast
    // would cut it short.
    if (target < 0 || target > file.size || target > 0xFFFFFFFFLL) {
        return -1;
    }
    if (file.seek(file.handle, static_cast<std::uint32_t>(target), nullptr) != Ok) {
        return -1;
    }
    // Updated only after the seek succeeded, so a failed one leaves the tracked position as it
    // was.
    file.position = target;
    return target;
}

// Splits a request into blocks of at most kFileBlock and returns the total bytes read, which may
// be short at the end of the file or on an error.
sf_count_t callbackRead(void* buffer, sf_count_t count, void* user)
{
    auto& file = *static_cast<CallbackFile*>(user);
    sf_count_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const auto ask = static_cast<std::uint32_t>(std::min<sf_count_t>(count - done, kFileBlock));
        std::uint32_t got = 0;
        const int result = file.read(file.handle, out + done, ask, &got, nullptr);
        // Clamped so that a callback reporting more than it was asked for cannot push done past
        // count.
        got = std::min(got, ask);
        done += got;
        file.position += got;
        // Bytes delivered along with an error have already been counted above; stopping on zero
        // bytes keeps the loop from spinning at the end of the file.
        if (result != Ok || got == 0) {
            break;
        }
    }
    return done;
}

// Only fills the write slot of SF_VIRTUAL_IO; both decoders open with SFM_READ.
sf_count_t noWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t callbackTell(void* user) { return static_cast<CallbackFile*>(user)->position; }

struct MemoryFile {
    const char* data = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }
sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto& file = *static_cast<MemoryFile*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target = file.position + offset;
    } else if (whence == SEEK_END) {
        target = file.size + offset;
    }
    if (target < 0 || target > file.size) {
        return -1;
    }
    file.position = target;
    return target;
}
sf_count_t memoryRead(void* buffer, sf_count_t count, void* user)
{
    auto& file = *static_cast<MemoryFile*>(user);
    // Near the end this returns what is left: with size 100 and position 90, a request for 64
    // gives 10, and the next gives 0.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, file.size - file.position));
    std::memcpy(buffer, file.data + file.position, static_cast<std::size_t>(n));
    file.position += n;
    return n;
}
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Takes ownership of the handle and closes it on every path once it is non-null. The caller's
// sample is replaced only on success.
int decodeOpened(SNDFILE* file, const SF_INFO& info, Sample& sample)
{
    if (file == nullptr) {
        return ErrFormat;
    }
    int result = Ok;
    // Samples are WAV or OGG; libsndfile's other containers are not the game's.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_OGG) {
        result = ErrFormat;
    } else if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate || info.frames < 0 || info.frames > kMaxSamples / info.channels) {
        result = ErrFormat;
    } else {
        // Filled locally and moved out at the end, so a rejected file leaves the caller's sample
        // untouched.
        Sample decoded;
        decoded.rate = static_cast<std::uint32_t>(info.samplerate);
        decoded.channels = static_cast<std::uint32_t>(info.channels);
        // Read in pieces: a header may claim more frames than the file holds.
        constexpr sf_count_t kPiece = 4096;
        sf_count_t done = 0;
        while (done < info.frames) {
            // 10000 frames are read as 4096, 4096 and 1808.
            const sf_count_t ask = std::min(kPiece, info.frames - done);
            // Grows one piece at a time, so memory follows the data actually found rather than the
            // header's claim.
            decoded.frames.resize(static_cast<std::size_t>((done + ask) * info.channels));
            const sf_count_t read = sf_readf_short(file, decoded.frames.data() + done * info.channels, ask);
            done += std::max<sf_count_t>(0, read);
            // A short read ends the loop but is not an error: the frames decoded so far are kept
            // and the result stays Ok.
            if (read < ask) {
                break;
            }
        }
        // Drops the unfilled tail of the last piece.
        decoded.frames.resize(static_cast<std::size_t>(done * info.channels));
        sample = std::move(decoded);
    }
    sf_close(file);
    return result;
}

} // namespace

std::uint32_t Sample::lengthMs() const
{
    if (rate == 0 || channels == 0) {
        return 0;
    }
    // Frames are values divided by channels: 88200 stereo values at 44100 Hz are 44100 frames, or
    // 1000 ms. The product is 64-bit because in 32 bits it would wrap beyond about 4.29 million
    // frames. Fractions of a millisecond are dropped.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(frames.size() / channels) * 1000u / rate);
}

int decodeFile(const char* name, FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
               FileSeekCallback seek, Sample& sample)
{
    if (open == nullptr || close == nullptr || read == nullptr || seek == nullptr) {
        return ErrFileNotFound;
    }
    CallbackFile file;
    std::uint32_t size = 0;
    void* userData = nullptr;
    // An error from open is returned unchanged, and close is then not called.
    const int opened = open(name, 0, &size, &file.handle, &userData);
    if (opened != Ok) {
        return opened;
    }
    if (file.handle == nullptr) {
        return ErrFileNotFound;
    }
    file.read = read;
    file.seek = seek;
    file.size = size;
    SF_VIRTUAL_IO io{callbackLength, callbackSeek, callbackRead, noWrite, callbackTell};
    // libsndfile expects format to be zero when opening for reading, hence the zeroed struct.
    SF_INFO info{};
    SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, &file);
    const int result = decodeOpened(handle, info, sample);
    // Must come after decodeOpened, whose sf_close ends libsndfile's use of the handle.
    close(file.handle, userData);
    return result;
}

int decodeMemory(const void* data, std::uint32_t size, Sample& sample)
{
    if (data == nullptr || size == 0) {
        return ErrInvalidParam;
    }
    // Points at the caller's buffer without copying it, so the data must stay valid until this
    // function returns, but not longer.
    MemoryFile file{static_cast<const char*>(data), size, 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, noWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, &file);
    return decodeOpened(handle, info, sample);
}

} // namespace sndkit
