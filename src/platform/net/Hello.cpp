/*
 * Turns a hello into bytes and back; read finishes its checks before it writes to out, so a
 * refused message leaves the caller's Hello unchanged.
 */
#include "platform/net/Hello.h"

#include "platform/net/WireBytes.h"

namespace net {

std::vector<unsigned char> Hello::write() const
{
    // The length has to fit one byte, so a longer password is cut: 300 bytes become 255.
    const std::size_t passwordLength = password.size() < kMaxPassword ? password.size() : kMaxPassword;
    std::vector<unsigned char> out(kHeaderSize + passwordLength);
    out[0] = kind;
    out[1] = kProtocolVersion;
    writeU64Le(&out[2], guid.g);
    out[10] = static_cast<unsigned char>(passwordLength);
    for (std::size_t i = 0; i < passwordLength; ++i) {
        out[kHeaderSize + i] = static_cast<unsigned char>(password[i]);
    }
    return out;
}

Hello::Check Hello::read(const unsigned char* data, std::size_t length, Hello& out)
{
    if (data == nullptr || length < 2 || (data[0] != kRequest && data[0] != kAnswer)) {
        return Check::malformed;
    }
    // Tested before the length, so another version is reported as such even if its layout differs
    // from here on.
    if (data[1] != kProtocolVersion) {
        return Check::otherVersion;
    }
    // data[10] exists only from 11 bytes on, hence the order; a 5-byte password needs exactly 16.
    if (length < kHeaderSize || length != kHeaderSize + data[10]) {
        return Check::malformed;
    }
    const RakNetGUID guid(readU64Le(&data[2]));
    if (guid == UNASSIGNED_RAKNET_GUID || guid.g == 0 || (data[0] == kAnswer && data[10] != 0)) {
        return Check::malformed;
    }
    out.kind = static_cast<Kind>(data[0]);
    out.guid = guid;
    out.password.assign(reinterpret_cast<const char*>(&data[kHeaderSize]), data[10]);
    return Check::ok;
}

} // namespace net
