#pragma once
// One record's change-synchronisation body walked by each side: written by the server's writer,
// taken by a client's checking reader and applied by its applying reader, each reader on a
// checked stream of exactly the bytes given.
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/SyncFields.h"
#include "shared/Sync/SyncSections.h"
#include "shared/Sync/Translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace SyncTest {

template <class R>
std::vector<std::uint8_t> write(Shared::Translation& translation, R& record)
{
    std::vector<std::uint8_t> bytes;
    Shared::ActionWriter out(bytes);
    Shared::SyncWriter writer(translation, out);
    Database::SyncBody<R>::fields(record, writer);
    return bytes;
}

// How a reader fared: whether it refused the bytes, why, and how many it took.
struct Read {
    bool failed = false;
    Shared::ActionStreamError error = Shared::ActionStreamError::None;
    std::uint64_t taken = 0;
};

template <class Reader, class R>
Read read(const Shared::Translation& translation, R& record, std::span<const std::uint8_t> bytes)
{
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    Reader reader(translation, in);
    Database::SyncBody<R>::fields(record, reader);
    return {in.failed(), in.error(), in.offset()};
}

template <class R>
Read check(const Shared::Translation& translation, R& record, std::span<const std::uint8_t> bytes)
{
    return read<Shared::SyncChecker>(translation, record, bytes);
}

template <class R>
Read apply(const Shared::Translation& translation, R& record, std::span<const std::uint8_t> bytes)
{
    return read<Shared::SyncApplier>(translation, record, bytes);
}

// Writes the source's body (its change word is 0 afterwards), checks that the checking reader
// takes exactly those bytes without changing the copy, then applies them onto the copy, which
// gains the bits written. The bytes written.
template <class R>
std::vector<std::uint8_t> roundTrip(Shared::Translation& translation, R& source, R& copy)
{
    const std::uint32_t bits = source.changeBits();
    const std::uint32_t copyBits = copy.changeBits();
    std::vector<std::uint8_t> bytes = write(translation, source);
    EXPECT_EQ(source.changeBits(), 0u) << "the writer clears the change word";
    const Read checked = check(translation, copy, bytes);
    EXPECT_FALSE(checked.failed);
    EXPECT_EQ(checked.taken, bytes.size());
    EXPECT_EQ(copy.changeBits(), copyBits) << "the checker changes nothing";
    const Read applied = apply(translation, copy, bytes);
    EXPECT_FALSE(applied.failed);
    EXPECT_EQ(applied.taken, bytes.size());
    EXPECT_EQ(copy.changeBits() & bits, bits) << "the copy is marked with the bits it received";
    return bytes;
}

// A member of a record and the change bit that carries it.
template <class R>
struct Member {
    std::uint32_t bit;
    const char* name;
    std::function<double(const R&)> value;
};

// Sends the source's body under each single bit and under all of them, onto a fresh copy each
// time: the members of the bits sent take the source's values, the others keep a fresh record's.
template <class R>
void expectEachBitCarriesItsMembers(Shared::Translation& translation, const std::function<Core::RefPtr<R>()>& filled,
                                    const std::vector<Member<R>>& members)
{
    std::uint32_t all = 0;
    for (const Member<R>& member : members) {
        all |= member.bit;
    }
    std::vector<std::uint32_t> sent;
    for (std::uint32_t bit = 1; bit != 0 && bit <= all; bit <<= 1) {
        if ((all & bit) != 0) {
            sent.push_back(bit);
        }
    }
    sent.push_back(all);
    const auto fresh = Core::makeRef<R>();
    for (const std::uint32_t selected : sent) {
        SCOPED_TRACE(selected);
        const Core::RefPtr<R> source = filled();
        source->clearChangeBits();
        source->markChanged(selected);
        const auto copy = Core::makeRef<R>();
        roundTrip(translation, *source, *copy);
        for (const Member<R>& member : members) {
            const double expected = (selected & member.bit) != 0 ? member.value(*source) : member.value(*fresh);
            EXPECT_EQ(member.value(*copy), expected) << member.name;
        }
    }
}

// Every shortened form of a whole body is refused by both readers, whatever the record read
// into.
template <class R>
void expectEveryShortenedBodyRefused(const Shared::Translation& translation, R& reader,
                                     const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        const std::span<const std::uint8_t> part(bytes.data(), size);
        EXPECT_TRUE(check(translation, reader, part).failed);
        EXPECT_TRUE(apply(translation, reader, part).failed);
    }
}

// Arbitrary bytes of every length up to the most given: the readers take them or refuse them,
// and never take more than there is.
template <class R>
void feedArbitraryBytes(const Shared::Translation& translation, R& reader, std::size_t most, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 400; ++round) {
        bytes.resize(random() % (most + 1));
        for (std::uint8_t& byte : bytes) {
            // Mostly small values and the all-ones byte, so that words select fields and
            // counts stay near the bytes there are.
            const auto pick = random() % 4;
            byte = pick == 0 ? 0xFF : pick == 1 ? 0 : static_cast<std::uint8_t>(random() % 8);
        }
        EXPECT_LE(check(translation, reader, bytes).taken, bytes.size());
        EXPECT_LE(apply(translation, reader, bytes).taken, bytes.size());
    }
}

} // namespace SyncTest
