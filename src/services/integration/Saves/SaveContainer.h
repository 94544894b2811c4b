#pragma once
#include "core/WideString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Integration {

// The save file's form, all integers unsigned 32-bit little-endian:
//   signature (the complement of the save signature), H, the hash of the header, the H header
//   bytes (display name and details, each a byte 0, a signed 32-bit count of UTF-16 units with
//   the terminating zero, and the units when the count is above 1), U (the game's byte count),
//   the hash of U's four bytes, the hash of the payload, and the payload: the game compressed
//   with lzf, then scrambled.
// A file whose first word is the save signature itself is of the older layout: the header
// straight after the signature, then U and the payload, without H and hashes. It is read, never
// written. Hashes are the type-name hash (SuperFastHash seeded with the length).
//
// Save files come from anywhere: every size and count is checked against the bytes that are
// there before anything is read or allocated.
class SaveContainer {
public:
    // The largest game a save holds, and how many times its payload it may be: more than lzf
    // ever achieves, so a larger U is damage.
    static constexpr std::uint32_t kMaxGameBytes = 1u << 30;
    static constexpr std::uint32_t kMaxExpansion = 100;
    // Signature, H and the header's hash; U and its two hashes.
    static constexpr std::size_t kStartBytes = 12;
    static constexpr std::size_t kSizeBlockBytes = 12;

    enum class Check { Ok, Damaged, Foreign };

    struct Header {
        Core::WideString displayName;
        Core::WideString details;
    };

    // Bytes read in order from a file or from memory.
    class Source {
    public:
        // Exactly count bytes, or false (and nothing more can be read).
        virtual bool read(void* out, std::size_t count) = 0;
        // The bytes left to read.
        virtual std::uint64_t remaining() const = 0;

    protected:
        ~Source() = default;
    };

    class MemorySource final : public Source {
    public:
        explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
        bool read(void* out, std::size_t count) override;
        std::uint64_t remaining() const override { return m_bytes.size() - m_position; }
        std::size_t position() const { return m_position; }

    private:
        std::span<const std::uint8_t> m_bytes;
        std::size_t m_position = 0;
    };

    // What a whole file holds when its checks pass.
    struct Parsed {
        Check check = Check::Damaged;
        bool olderLayout = false;
        Header header;
        std::uint32_t gameBytes = 0; // U
        std::size_t payloadOffset = 0;
        std::size_t payloadSize = 0;
    };

    static std::uint32_t fileSignature(std::uint32_t saveSignature) { return ~saveSignature; }
    static std::uint32_t hash(std::span<const std::uint8_t> bytes);

    // Writing.
    static std::vector<std::uint8_t> headerBytes(const Header& header);
    // Signature, H, the header's hash and the header.
    static std::vector<std::uint8_t> fileStart(std::uint32_t saveSignature, const Header& header);
    // Room that lzf needs for data that does not shrink.
    static std::size_t compressRoom(std::size_t gameBytes) { return gameBytes + gameBytes / 16 + 64; }
    // The compressed game; empty when there is nothing to store or more than a save holds.
    static std::vector<std::uint8_t> compress(std::span<const std::uint8_t> game);
    // XORs every whole 32-bit word with the next output of an MT19937 seeded with the length;
    // the last 1 to 3 bytes stay. Scrambling twice gives the bytes back.
    static void scramble(std::span<std::uint8_t> payload);
    // U, the hash of its four bytes and the hash of the stored payload.
    static std::array<std::uint8_t, kSizeBlockBytes> sizeBlock(std::uint32_t gameBytes,
                                                              std::span<const std::uint8_t> payload);

    // Reading. The signature and the header (for the current layout H below the file's size
    // and its hash right; the texts within their bytes). `fileSize` is the whole file's.
    static Check readStart(Source& source, std::uint64_t fileSize, std::uint32_t saveSignature, Header& header,
                           bool& olderLayout);
    // The whole file: the start, then U with its hash, U above 0, the payload's hash, and U
    // within what the payload can give.
    static Parsed parse(std::span<const std::uint8_t> file, std::uint32_t saveSignature);
    // Decompresses into `game`, whose size is U; true when exactly U bytes came out.
    static bool decompress(std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& game);

private:
    static bool readText(Source& source, Core::WideString& text);
    static void appendText(std::vector<std::uint8_t>& out, const Core::WideString& text);
};

} // namespace Integration
