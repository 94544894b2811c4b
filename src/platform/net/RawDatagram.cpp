/*
 * Builds and parses the datagrams that travel outside connections. The three builders share one
 * helper for the mark and kind and then fill in the body at fixed offsets, which read must match.
 * Parsing is strict: anything but an exact form leaves the result at kNone with its default
 * fields.
 */
#include "platform/net/RawDatagram.h"

#include "platform/net/WireBytes.h"

#include <cstring>

namespace net {

namespace {

constexpr unsigned char kMark[RawDatagram::kMarkSize] = {0xFF, 'M', 'H', 'R', 'A', 'W', 0x01};

// The body starts at index 8, after 7 mark bytes and the kind. A ping has 7 + 1 + 9 = 17 bytes:
// time at 8 to 15, flag at 16.
std::vector<unsigned char> marked(RawDatagram::Kind kind, std::size_t bodySize)
{
    std::vector<unsigned char> out(RawDatagram::kMarkSize + 1 + bodySize);
    std::memcpy(out.data(), kMark, sizeof kMark);
    out[RawDatagram::kMarkSize] = kind;
    return out;
}

} // namespace

bool RawDatagram::isMarked(const unsigned char* data, std::size_t length)
{
    return data != nullptr && length >= kMarkSize && std::memcmp(data, kMark, kMarkSize) == 0;
}

RawDatagram RawDatagram::read(const unsigned char* data, std::size_t length)
{
    RawDatagram out;
    // A bare 7-byte mark has no kind to read; requiring 8 bytes also keeps the unsigned
    // subtraction below from wrapping.
    if (!isMarked(data, length) || length < kMarkSize + 1) {
        return out;
    }
    const unsigned char* body = data + kMarkSize + 1;
    const std::size_t bodySize = length - kMarkSize - 1;
    switch (data[kMarkSize]) {
    case kPing:
        if (bodySize == 9 && body[8] <= 1) {
            out.kind = kPing;
            out.time = readU64Le(body);
            out.onlyWhenAccepting = body[8] != 0;
        }
        break;
    case kPong:
        if (bodySize == 16) {
            out.kind = kPong;
            out.time = readU64Le(body);
            out.guid = RakNetGUID(readU64Le(body + 8));
        }
        break;
    case kOutOfBand:
        if (bodySize > 0 && bodySize <= kMaxPayload) {
            out.kind = kOutOfBand;
            // Not copied: the payload is valid only as long as the caller's buffer.
            out.payload = body;
            out.payloadLength = bodySize;
        }
        break;
    default:
        break;
    }
    return out;
}

std::vector<unsigned char> RawDatagram::ping(std::uint64_t time, bool onlyWhenAccepting)
{
    std::vector<unsigned char> out = marked(kPing, 9);
    writeU64Le(&out[kMarkSize + 1], time);
    out[kMarkSize + 9] = onlyWhenAccepting ? 1 : 0;
    return out;
}

std::vector<unsigned char> RawDatagram::pong(std::uint64_t time, RakNetGUID guid)
{
    std::vector<unsigned char> out = marked(kPong, 16);
    writeU64Le(&out[kMarkSize + 1], time);
    writeU64Le(&out[kMarkSize + 9], guid.g);
    return out;
}

// Doesn't check the size: read accepts only 1 to kMaxPayload bytes, so the caller must keep to
// that range.
std::vector<unsigned char> RawDatagram::outOfBand(const unsigned char* data, std::size_t length)
{
    std::vector<unsigned char> out = marked(kOutOfBand, length);
    // With no body, index 8 would lie past the end of the 8-byte vector.
    if (length > 0) {
        std::memcpy(&out[kMarkSize + 1], data, length);
    }
    return out;
}

} // namespace net
