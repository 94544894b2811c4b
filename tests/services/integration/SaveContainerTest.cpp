/*
 * Builds save files in memory, in the current and the older layout, and checks that SaveContainer
 * gives back what was written and refuses what was altered. Writing goes through compress,
 * scramble and sizeBlock before the parts are joined; load() goes back through parse, scramble and
 * decompress. The current layout is the signature word, the header size H, the header's hash, the
 * header, the game size U, U's hash, the payload's hash and the payload. The damage tests depend
 * on these offsets and renew a hash where a later check is to be reached.
 */
#include "core/HashTypeName.h"
#include "services/integration/Saves/SaveContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Integration::SaveContainer;
using Bytes = std::vector<std::uint8_t>;
using Check = SaveContainer::Check;

constexpr std::uint32_t kSignature = 0xCDBE3B53u;

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

SaveContainer::Header header(const char16_t* name, const char16_t* details)
{
    return {Core::WideString(name), Core::WideString(details)};
}

// A save file of the current layout as the save request writes it.
Bytes saveFile(const SaveContainer::Header& head, const Bytes& game)
{
    Bytes file = SaveContainer::fileStart(kSignature, head);
    Bytes payload = SaveContainer::compress(game);
    // Scrambling comes before sizeBlock because the stored hash covers the payload as it lies in
    // the file. The size handed over with it is that of the game before compression.
    SaveContainer::scramble(payload);
    const auto block = SaveContainer::sizeBlock(static_cast<std::uint32_t>(game.size()), payload);
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// The older layout: signature, the texts, U and the payload, nothing hashed.
Bytes olderFile(const SaveContainer::Header& head, const Bytes& game)
{
    Bytes file;
    for (int i = 0; i < 4; ++i) {
        // Low byte first and not complemented, so the file begins 53 3B BE CD, where the current
        // layout begins AC C4 41 32.
        file.push_back(static_cast<std::uint8_t>(kSignature >> (8 * i)));
    }
    const Bytes texts = SaveContainer::headerBytes(head);
    file.insert(file.end(), texts.begin(), texts.end());
    for (int i = 0; i < 4; ++i) {
        file.push_back(static_cast<std::uint8_t>(game.size() >> (8 * i)));
    }
    Bytes payload = SaveContainer::compress(game);
    SaveContainer::scramble(payload);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// Puts four bytes together low byte first, whatever the machine's own order; at + 3 must still lie
// inside the bytes. setWord is its counterpart.
std::uint32_t wordAt(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void setWord(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// What loading gives: the game's bytes, or nothing with the check that failed.
struct Loaded {
    Check check;
    Bytes game;
};

// Reads a file the way a load does and stops at the first refusal. The payload is copied out
// because scramble works in place, and a second scramble restores it. A failed decompress is
// reported as Damaged too, so a test that must know whether parse accepted the file calls parse
// itself.
Loaded load(const Bytes& file)
{
    const SaveContainer::Parsed parsed = SaveContainer::parse(file, kSignature);
    if (parsed.check != Check::Ok) {
        return {parsed.check, {}};
    }
    Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(parsed.payloadOffset), file.end());
    EXPECT_EQ(payload.size(), parsed.payloadSize);
    SaveContainer::scramble(payload);
    // decompress fills a buffer that already has the size U promises, so the limits parse puts on
    // U also bound this allocation.
    Bytes game(parsed.gameBytes);
    return SaveContainer::decompress(payload, game) ? Loaded{Check::Ok, game} : Loaded{Check::Damaged, {}};
}

Bytes randomBytes(std::size_t count)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(17);
    Bytes bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

TEST(SaveContainer, TheFileStartsWithTheComplementedSignatureAndTheHeaderOfTwoCountedTexts)
{
    const Bytes start = SaveContainer::fileStart(kSignature, header(u"ABCDEF", u""));
    // A text is a zero byte, a count and its units. The count 7 is six letters and the closing
    // zero unit, so the name takes 1 + 4 + 14 = 19 bytes; the empty details take 5, a zero byte
    // and the count 1. Together that is H = 24.
    const Bytes expectedHeader = {0, 7, 0, 0, 0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 0, 0,
                                  0, 1, 0, 0, 0};
    ASSERT_EQ(start.size(), 12 + expectedHeader.size());
    // The complement of 0xCDBE3B53, bit by bit.
    EXPECT_EQ(wordAt(start, 0), 0x3241C4ACu);
    EXPECT_EQ(wordAt(start, 4), 24u) << "H";
    EXPECT_EQ(wordAt(start, 8), Serialization::hashTypeName(expectedHeader.data(), 24));
    EXPECT_EQ(Bytes(start.begin() + 12, start.end()), expectedHeader);

    const Bytes file = saveFile(header(u"ABCDEF", u""), textBytes("the game"));
    // The header ends at 12 + 24 = 36, so U lies at 36, its hash at 40, the payload's hash at 44
    // and the payload from 48 on.
    const std::uint32_t gameBytes = wordAt(file, 36);
    EXPECT_EQ(gameBytes, 8u) << "U";
    EXPECT_EQ(wordAt(file, 40), Serialization::hashTypeName(file.data() + 36, 4));
    EXPECT_EQ(wordAt(file, 44), Serialization::hashTypeName(file.data() + 48, static_cast<int>(file.size() - 48)));
}

TEST(SaveContainer, ScramblingXorsWholeWordsOnlyAndUndoesItself)
{
    // Seven bytes are one whole word and three bytes left over, so both sides of the rule show in
    // one text.
    const Bytes original = textBytes("seven b");
    Bytes scrambled = original;
    SaveContainer::scramble(scrambled);
    EXPECT_NE(Bytes(scrambled.begin(), scrambled.begin() + 4), Bytes(original.begin(), original.begin() + 4));
    EXPECT_EQ(Bytes(scrambled.begin() + 4, scrambled.end()), Bytes(original.begin() + 4, original.end()))
        << "the last three bytes of a length that is no multiple of 4 stay";
    SaveContainer::scramble(scrambled);
    EXPECT_EQ(scrambled, original);

    // The generator is seeded with the length: the same word scrambles differently in a longer payload.
    Bytes longer = textBytes("seven by");
    SaveContainer::scramble(longer);
    Bytes shorter = textBytes("seven b");
    SaveContainer::scramble(shorter);
    EXPECT_NE(wordAt(longer, 0), wordAt(shorter, 0));
}

TEST(SaveContainer, GamesOfEveryKindComeBackWhole)
{
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += "Lubeck sells cloth for " + std::to_string(i % 37) + " thalers. ";
    }
    const struct {
        const char* name;
        Bytes game;
    } cases[] = {
        {"text that shrinks", textBytes(text)},
        {"random bytes that do not shrink", randomBytes(4096)},
        {"one byte", {0x5A}},
        {"three bytes, no whole word", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are the same for the four games, so a failure points to the game's bytes.
        const Loaded loaded = load(saveFile(header(u"Visby 1412", u"Spring"), c.game));
        EXPECT_EQ(loaded.check, Check::Ok);
        EXPECT_EQ(loaded.game, c.game);
    }
    EXPECT_TRUE(SaveContainer::compress({}).empty()) << "an empty game cannot be saved";
}

TEST(SaveContainer, TheHeaderIsReadWithItsTexts)
{
    const Bytes file = saveFile(header(u"Danzig", u"Day 12"), textBytes("game"));
    const SaveContainer::Parsed parsed = SaveContainer::parse(file, kSignature);
    ASSERT_EQ(parsed.check, Check::Ok);
    EXPECT_FALSE(parsed.olderLayout);
    EXPECT_EQ(parsed.header.displayName.view(), u"Danzig");
    EXPECT_EQ(parsed.header.details.view(), u"Day 12");

    // Zero units inside a text are kept as they are, so that saving the texts again keeps them.
    Bytes zeros = saveFile(header(u"ABC", u""), textBytes("game"));
    // The units start at 12 + 5 = 17, two bytes each: B is at 19 and C at 21. Their high bytes are
    // zero already, so clearing the low ones makes both units zero, while the stored count stays 4
    // with the closing unit.
    zeros[19] = 0; // the name's second and third units
    zeros[21] = 0;
    // Without a new hash the changed name would be refused as damage before its zeros were looked
    // at.
    setWord(zeros, 8, Serialization::hashTypeName(zeros.data() + 12, static_cast<int>(wordAt(zeros, 4))));
    const SaveContainer::Parsed first = SaveContainer::parse(zeros, kSignature);
    ASSERT_EQ(first.check, Check::Ok);
    const SaveContainer::Parsed again = SaveContainer::parse(saveFile(first.header, textBytes("game")), kSignature);
    EXPECT_EQ(again.header.displayName, first.header.displayName);
    EXPECT_EQ(first.header.displayName.size(), 4) << "the stored count";
}

TEST(SaveContainer, TheOlderLayoutLoadsWithoutHashes)
{
    const Bytes game = textBytes("an older game, an older game, an older game");
    const Bytes file = olderFile(header(u"Riga", u"Autumn"), game);
    const SaveContainer::Parsed parsed = SaveContainer::parse(file, kSignature);
    ASSERT_EQ(parsed.check, Check::Ok);
    EXPECT_TRUE(parsed.olderLayout);
    EXPECT_EQ(parsed.header.displayName.view(), u"Riga");
    EXPECT_EQ(parsed.header.details.view(), u"Autumn");
    EXPECT_EQ(load(file).game, game);
}

TEST(SaveContainer, DamagedOrForeignFilesAreRefused)
{
    const Bytes game = textBytes("a game of some length that compresses: aaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const Bytes good = saveFile(header(u"ABCDEF", u""), game);
    // For this file H is 24, which puts U at 36 and the payload at 48.
    const std::size_t headerSize = wordAt(good, 4);
    const std::size_t sizeAt = 12 + headerSize; // U
    const std::size_t payloadAt = sizeAt + 12;
    ASSERT_EQ(load(good).check, Check::Ok);

    // Rewrites the header's hash after a change to it, or U's after a change to U, so that
    // only the check under test fails.
    const auto rehashHeader = [](Bytes& file) {
        setWord(file, 8, Serialization::hashTypeName(file.data() + 12, static_cast<int>(wordAt(file, 4))));
    };
    const auto rehashSize = [&](Bytes& file) {
        setWord(file, sizeAt + 4, Serialization::hashTypeName(file.data() + sizeAt, 4));
    };

    // The lambdas capture nothing, so they fit a plain function pointer and are handed the
    // offsets: s is where U starts, p where the payload starts. H of 0xFFFFFFFF is the overflow
    // case, since 12 + H would wrap to 11 in 32 bits. Cutting at s + 6 leaves U and half of its
    // hash; cutting at p + 2 leaves two payload bytes.
    const struct {
        const char* name;
        void (*change)(Bytes&, std::size_t, std::size_t);
        Check expected;
    } cases[] = {
        {"one payload byte changed", [](Bytes& f, std::size_t, std::size_t p) { f[p + 3] ^= 0x40; }, Check::Damaged},
        {"one header byte changed", [](Bytes& f, std::size_t, std::size_t) { f[20] ^= 1; }, Check::Damaged},
        {"another first word", [](Bytes& f, std::size_t, std::size_t) { setWord(f, 0, 0x12345678u); }, Check::Foreign},
        {"H as long as the file",
         [](Bytes& f, std::size_t, std::size_t) { setWord(f, 4, static_cast<std::uint32_t>(f.size())); },
         Check::Damaged},
        {"H of 4 GiB", [](Bytes& f, std::size_t, std::size_t) { setWord(f, 4, 0xFFFFFFFFu); }, Check::Damaged},
        {"U changed", [](Bytes& f, std::size_t s, std::size_t) { f[s] ^= 1; }, Check::Damaged},
        {"cut short inside the hashes", [](Bytes& f, std::size_t s, std::size_t) { f.resize(s + 6); }, Check::Damaged},
        {"cut short inside the payload", [](Bytes& f, std::size_t, std::size_t p) { f.resize(p + 2); }, Check::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one change does not carry over into the next.
        Bytes file = good;
        c.change(file, sizeAt, payloadAt);
        EXPECT_EQ(load(file).check, c.expected);
    }

    // Changes whose hashes are made right again: the sizes themselves are checked.
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        bool header; // else U
    } sized[] = {
        {"a name count reaching past H", 13, 13, true},
        {"a negative name count", 13, 0x80000000u, true},
        {"a details count of 2^31 - 1", 32, 0x7FFFFFFFu, true},
        {"U of 0", sizeAt, 0, false},
        {"U above 100 times the payload", sizeAt, static_cast<std::uint32_t>(100 * (good.size() - payloadAt) + 1),
         false},
        {"U above 1 GiB", sizeAt, (1u << 30) + 1, false},
    };
    for (const auto& c : sized) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        setWord(file, c.at, c.value);
        // The flag picks the hash that covers the changed word; the other one is still right.
        c.header ? rehashHeader(file) : rehashSize(file);
        EXPECT_EQ(load(file).check, Check::Damaged);
    }

    // U made larger within the limits: the payload gives fewer bytes than promised.
    Bytes file = good;
    setWord(file, sizeAt, static_cast<std::uint32_t>(game.size() + 1));
    rehashSize(file);
    // parse has to accept this file: U is plausible and its hash fits, so the shortfall shows up
    // when the payload is decompressed.
    ASSERT_EQ(SaveContainer::parse(file, kSignature).check, Check::Ok);
    EXPECT_EQ(load(file).check, Check::Damaged);
}

TEST(SaveContainer, TheOlderLayoutsTextsAreCheckedAgainstTheFile)
{
    Bytes file = olderFile(header(u"Riga", u""), textBytes("game"));
    // The count follows four signature bytes and a zero byte. It claims 2^28 units, or 512 MiB,
    // and as this layout has no H and no hash, the file's own end is what it must be checked
    // against.
    setWord(file, 5, 0x10000000u); // the name's count
    EXPECT_EQ(SaveContainer::parse(file, kSignature).check, Check::Damaged);
}

} // namespace
