/*
 * Turns a game and its two texts into the bytes of a save file, and checks and takes apart such
 * bytes again. Writing runs fileStart, compress, scramble and then sizeBlock, which needs the
 * payload already scrambled because parse hashes it as it lies in the file. Reading goes through
 * readStart and parse, which give back only the place and sizes of the payload. The caller then
 * scrambles those bytes once more and decompresses them into a buffer of gameBytes bytes. Nothing
 * is kept between calls, so the order is the caller's to hold.
 */
#include "services/integration/Saves/SaveContainer.h"

#include "core/HashTypeName.h"
#include "core/MT19937.h"

#include <cstring>
#include <utility>
#include <lzf.h>

namespace Integration {

namespace {

void putWord(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Low byte first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void storeWord(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t loadWord(const std::uint8_t* at)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

bool readWord(SaveContainer::Source& source, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!source.read(bytes, sizeof bytes)) {
        return false;
    }
    value = loadWord(bytes);
    return true;
}

} // namespace

bool SaveContainer::MemorySource::read(void* out, std::size_t count)
{
    if (count > remaining()) {
        // Moving to the end leaves nothing remaining, so a caller that goes on after a failure
        // cannot pick up bytes from the middle.
        m_position = m_bytes.size();
        return false;
    }
    // An empty span or vector may have a null data pointer, which memcpy must not get even for a
    // count of 0.
    if (count > 0) {
        std::memcpy(out, m_bytes.data() + m_position, count);
    }
    m_position += count;
    return true;
}

std::uint32_t SaveContainer::hash(std::span<const std::uint8_t> bytes)
{
    // Payloads are bounded far below 2 GiB (compressRoom(kMaxGameBytes)).
    return Serialization::hashTypeName(bytes.data(), static_cast<int>(bytes.size()));
}

void SaveContainer::appendText(std::vector<std::uint8_t>& out, const Core::WideString& text)
{
    out.push_back(0);
    const auto count = static_cast<std::uint32_t>(text.size());
    putWord(out, count);
    // A count of 1 is the terminator alone and its unit is left out; readText likewise expects no
    // units for a count of 0 or 1, so both conditions must change together.
    if (count > 1) {
        for (const char16_t unit : text.units()) {
            out.push_back(static_cast<std::uint8_t>(unit));
            out.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
}

std::vector<std::uint8_t> SaveContainer::headerBytes(const Header& header)
{
    std::vector<std::uint8_t> out;
    appendText(out, header.displayName);
    appendText(out, header.details);
    return out;
}

std::vector<std::uint8_t> SaveContainer::fileStart(std::uint32_t saveSignature, const Header& header)
{
    const std::vector<std::uint8_t> texts = headerBytes(header);
    std::vector<std::uint8_t> out;
    out.reserve(kStartBytes + texts.size());
    putWord(out, fileSignature(saveSignature));
    putWord(out, static_cast<std::uint32_t>(texts.size()));
    putWord(out, hash(texts));
    out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

std::vector<std::uint8_t> SaveContainer::compress(std::span<const std::uint8_t> game)
{
    // An empty result stands for failure. lzf_compress returns 0 when its output does not fit, so
    // that case ends up empty too.
    if (game.empty() || game.size() > kMaxGameBytes) {
        return {};
    }
    // 1000 bytes get 1000 + 62 + 64 = 1126 bytes of room; the vector is cut to the real size
    // afterwards.
    std::vector<std::uint8_t> out(compressRoom(game.size()));
    const unsigned int size = lzf_compress(game.data(), static_cast<unsigned int>(game.size()), out.data(),
                                           static_cast<unsigned int>(out.size()));
    out.resize(size);
    return out;
}

void SaveContainer::scramble(std::span<std::uint8_t> payload)
{
    // The seed is the payload's length, so the bytes come back only when exactly the same length
    // is passed again. With 10 bytes, two words are changed and bytes 8 and 9 stay.
    Core::MT19937 random(static_cast<std::uint32_t>(payload.size()));
    const std::size_t words = payload.size() / 4;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint8_t* at = payload.data() + 4 * i;
        storeWord(at, loadWord(at) ^ random.nextUInt32());
    }
}

std::array<std::uint8_t, SaveContainer::kSizeBlockBytes> SaveContainer::sizeBlock(std::uint32_t gameBytes,
                                                                                  std::span<const std::uint8_t> payload)
{
    std::array<std::uint8_t, kSizeBlockBytes> block{};
    storeWord(block.data(), gameBytes);
    // Hashes the four stored bytes rather than the number, just as parse hashes them straight from
    // the file.
    storeWord(block.data() + 4, hash(std::span<const std::uint8_t>(block.data(), 4)));
    storeWord(block.data() + 8, hash(payload));
    return block;
}

bool SaveContainer::readText(Source& source, Core::WideString& text)
{
    std::uint8_t version = 0;
    std::uint32_t stored = 0;
    if (!source.read(&version, 1) || !readWord(source, stored)) {
        return false;
    }
    // The count is signed in the file: a stored 0xFFFFFFFF becomes -1 and is refused.
    const auto count = static_cast<std::int32_t>(stored);
    if (count < 0) {
        return false;
    }
    if (count <= 1) {
        text = Core::WideString();
        return true;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 2;
    // Refuses the text before anything is allocated: a count of 2147483647 would ask for
    // 4294967294 bytes.
    if (bytes > source.remaining()) {
        return false;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    if (!source.read(raw.data(), raw.size())) {
        return false;
    }
    // The count includes the terminator; the stored last unit is not trusted.
    std::vector<char16_t> units(static_cast<std::size_t>(count));
    // Stops before the last unit, the terminator set below. A count of 3 reads 6 bytes but takes
    // two units from them, each low byte first.
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        units[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
    units.back() = u'\0';
    text.units() = std::move(units);
    return true;
}

SaveContainer::Check SaveContainer::readStart(Source& source, std::uint64_t fileSize, std::uint32_t saveSignature,
                                              Header& header, bool& olderLayout)
{
    std::uint32_t first = 0;
    if (!readWord(source, first)) {
        return Check::Damaged;
    }
    // A number never equals its own complement, so one first word cannot match both layouts.
    if (first == saveSignature) {
        olderLayout = true;
        return readText(source, header.displayName) && readText(source, header.details) ? Check::Ok
                                                                                         : Check::Damaged;
    }
    if (first != fileSignature(saveSignature)) {
        return Check::Foreign;
    }
    olderLayout = false;
    std::uint32_t size = 0;
    std::uint32_t stored = 0;
    // Both words are read before the size is judged, and the size is judged before it decides an
    // allocation.
    if (!readWord(source, size) || !readWord(source, stored) || size >= fileSize || size > source.remaining()) {
        return Check::Damaged;
    }
    std::vector<std::uint8_t> texts(size);
    if (!source.read(texts.data(), texts.size()) || hash(texts) != stored) {
        return Check::Damaged;
    }
    // The texts are read from their own bytes only, so a wrong count inside them cannot reach into
    // the size block. The outer source already stands behind the header, even if the texts do not
    // use all of it.
    MemorySource inner(texts);
    return readText(inner, header.displayName) && readText(inner, header.details) ? Check::Ok : Check::Damaged;
}

SaveContainer::Parsed SaveContainer::parse(std::span<const std::uint8_t> file, std::uint32_t saveSignature)
{
    Parsed parsed;
    MemorySource source(file);
    parsed.check = readStart(source, file.size(), saveSignature, parsed.header, parsed.olderLayout);
    if (parsed.check != Check::Ok) {
        return parsed;
    }
    // From here on each early return reports damage; Ok is set again only after the last check.
    parsed.check = Check::Damaged;
    std::uint32_t gameBytes = 0;
    std::uint32_t gameBytesHash = 0;
    std::uint32_t payloadHash = 0;
    if (!readWord(source, gameBytes)) {
        return parsed;
    }
    if (!parsed.olderLayout) {
        // The source has just passed U, so its four raw bytes start 4 before the position.
        const std::span<const std::uint8_t> sizeBytes = file.subspan(source.position() - 4, 4);
        if (!readWord(source, gameBytesHash) || !readWord(source, payloadHash) || hash(sizeBytes) != gameBytesHash) {
            return parsed;
        }
    }
    if (gameBytes == 0) {
        return parsed;
    }
    const std::span<const std::uint8_t> payload = file.subspan(source.position());
    // The size is checked first because hash narrows the length to an int. The older layout has no
    // hash to compare, so Ok does not prove its payload intact.
    if (payload.size() > compressRoom(kMaxGameBytes) || (!parsed.olderLayout && hash(payload) != payloadHash)) {
        return parsed;
    }
    // A payload of 10 bytes allows a U of at most 1000, and an empty one allows none, since U is
    // above 0 here.
    if (gameBytes > kMaxGameBytes || gameBytes > static_cast<std::uint64_t>(kMaxExpansion) * payload.size()) {
        return parsed;
    }
    parsed.check = Check::Ok;
    parsed.gameBytes = gameBytes;
    parsed.payloadOffset = source.position();
    parsed.payloadSize = payload.size();
    return parsed;
}

bool SaveContainer::decompress(std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& game)
{
    if (payload.empty() || game.empty()) {
        return false;
    }
    const unsigned int size = lzf_decompress(payload.data(), static_cast<unsigned int>(payload.size()), game.data(),
                                             static_cast<unsigned int>(game.size()));
    // lzf_decompress returns 0 on an error, which cannot equal the size because an empty game was
    // refused above.
    return size == game.size();
}

} // namespace Integration
