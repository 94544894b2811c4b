#pragma once
// The three walks of a synchronised body over one record, for the body tests: the server's
// write, the client's checking read of a peer's stream and its applying read.
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/SyncFields.h"
#include "shared/Sync/Translation.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

namespace SyncTest {

// Walks fn(record, walker): a record's body (SyncBody<R>::fields) or a world part.
template <class R, class F>
std::vector<std::uint8_t> writeBody(Shared::Translation& translation, R& record, F&& fn)
{
    std::vector<std::uint8_t> bytes;
    Shared::ActionWriter out(bytes);
    Shared::SyncWriter writer(translation, out);
    fn(record, writer);
    return bytes;
}

struct Checked {
    bool failed = false;
    std::uint64_t left = 0; // bytes not consumed
};

template <class R, class F>
Checked checkBody(const Shared::Translation& translation, R& record, std::span<const std::uint8_t> bytes, F&& fn)
{
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    Shared::SyncChecker checker(translation, in);
    fn(record, checker);
    return {in.failed(), in.remaining()};
}

// Applies what a check accepted whole; a failure of the check fails the test.
template <class R, class F>
void applyBody(const Shared::Translation& translation, R& record, std::span<const std::uint8_t> bytes, F&& fn)
{
    const Checked checked = checkBody(translation, record, bytes, fn);
    ASSERT_FALSE(checked.failed) << TestSupport::hex({bytes.begin(), bytes.end()});
    ASSERT_EQ(checked.left, 0u) << TestSupport::hex({bytes.begin(), bytes.end()});
    Shared::ActionReader in(bytes, Serialization::ReadMode::Checked);
    Shared::SyncApplier applier(translation, in);
    fn(record, applier);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.remaining(), 0u);
}

// Every strict prefix of a body fails the check: a body has no length of its own, so a
// truncated one can only be refused.
template <class R, class F>
void expectEveryPrefixRefused(const Shared::Translation& translation, R& record, const std::vector<std::uint8_t>& bytes,
                              F&& fn)
{
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const Checked checked = checkBody(translation, record, std::span(bytes).first(size), fn);
        EXPECT_TRUE(checked.failed) << size << " of " << bytes.size() << " bytes";
    }
}

// Damaged copies of a valid body (bytes overwritten, the end cut or grown) never harm a client:
// the check refuses them or accepts a part, and the applier then takes exactly that part. The
// record takes what is applied, so later rounds start from varied states.
template <class R, class F>
void expectDamageHarmless(const Shared::Translation& translation, R& record, const std::vector<std::uint8_t>& body,
                          F&& fn, std::uint32_t seed = 1)
{
    std::mt19937 random(seed);
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = body;
        for (std::size_t edits = 1 + below(3); edits > 0; --edits) {
            switch (below(4)) {
            case 0:
                bytes.resize(below(bytes.size() + 1));
                break;
            case 1:
                bytes.push_back(static_cast<std::uint8_t>(random()));
                break;
            default:
                if (!bytes.empty()) {
                    bytes[below(bytes.size())] = static_cast<std::uint8_t>(random());
                }
                break;
            }
        }
        const Checked checked = checkBody(translation, record, bytes, fn);
        if (checked.failed) {
            continue;
        }
        const auto taken = std::span<const std::uint8_t>(bytes).first(bytes.size() - checked.left);
        Shared::ActionReader in(taken, Serialization::ReadMode::Checked);
        Shared::SyncApplier applier(translation, in);
        fn(record, applier);
        ASSERT_FALSE(in.failed()) << TestSupport::hex(bytes);
        ASSERT_EQ(in.remaining(), 0u) << TestSupport::hex(bytes);
    }
}

// The walk of a record's body.
inline constexpr auto kBody = [](auto& record, auto& walker) {
    Database::SyncBody<std::remove_cvref_t<decltype(record)>>::fields(record, walker);
};

} // namespace SyncTest
