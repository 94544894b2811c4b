// Save files come from other people. Reading one must refuse damage without ending the process,
// reading past the bytes or allocating from a size it has not checked: the list's header read
// and the load's checks, unscrambling and decompression all run on the input. Whatever loads
// must save again and load back to the same game and texts.
#include "services/integration/Saves/SaveContainer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using Integration::SaveContainer;

constexpr std::uint32_t kSignature = 0xCDBE3B53u;

void require(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// The load's steps after its checks; the game, or nothing when the payload does not give U bytes.
bool loadGame(std::span<const std::uint8_t> file, const SaveContainer::Parsed& parsed, std::vector<std::uint8_t>& game)
{
    const auto stored = file.subspan(parsed.payloadOffset, parsed.payloadSize);
    std::vector<std::uint8_t> payload(stored.begin(), stored.end());
    SaveContainer::scramble(payload);
    game.assign(parsed.gameBytes, 0);
    return SaveContainer::decompress(payload, game);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);

    SaveContainer::MemorySource source(file);
    SaveContainer::Header listed;
    bool olderLayout = false;
    const SaveContainer::Check start = SaveContainer::readStart(source, size, kSignature, listed, olderLayout);

    const SaveContainer::Parsed parsed = SaveContainer::parse(file, kSignature);
    if (parsed.check != SaveContainer::Check::Ok) {
        require(start != SaveContainer::Check::Ok || parsed.check == SaveContainer::Check::Damaged);
        return 0;
    }
    require(start == SaveContainer::Check::Ok);
    require(listed.displayName == parsed.header.displayName && listed.details == parsed.header.details);
    require(parsed.gameBytes > 0 && parsed.gameBytes <= SaveContainer::kMaxGameBytes);
    require(parsed.payloadOffset + parsed.payloadSize == size);

    std::vector<std::uint8_t> game;
    if (!loadGame(file, parsed, game)) {
        return 0;
    }

    std::vector<std::uint8_t> again = SaveContainer::fileStart(kSignature, parsed.header);
    std::vector<std::uint8_t> payload = SaveContainer::compress(game);
    require(!payload.empty());
    SaveContainer::scramble(payload);
    const auto block = SaveContainer::sizeBlock(static_cast<std::uint32_t>(game.size()), payload);
    again.insert(again.end(), block.begin(), block.end());
    again.insert(again.end(), payload.begin(), payload.end());

    const SaveContainer::Parsed reparsed = SaveContainer::parse(again, kSignature);
    require(reparsed.check == SaveContainer::Check::Ok && !reparsed.olderLayout);
    require(reparsed.header.displayName == parsed.header.displayName &&
            reparsed.header.details == parsed.header.details);
    std::vector<std::uint8_t> back;
    require(loadGame(again, reparsed, back) && back == game);
    return 0;
}
