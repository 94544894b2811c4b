#pragma once
// A record reference followed by a mark, held by a holder record: a body that reads more or
// fewer bytes than it was given shows in the mark.
#include "Holder.h"
#include "core/RefPtr.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace RecordTest {

constexpr std::uint32_t kMark = 0x4D41524B;

template <class T>
struct RecordThenMark {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.record, self.mark);
    }

    Core::RefPtr<T> record;
    std::uint32_t mark = 0;
};

// The holder's structure bytes around a record body that starts with its record reference; the
// record is the archive's second object (reference 0x31000002).
inline std::vector<std::uint8_t> thenMark(const std::vector<std::uint8_t>& recordReference)
{
    TestSupport::Bytes b;
    b.u8(0).u8(0).append(recordReference).u32(kMark);
    return b;
}

// Loads holders of a record followed by the mark.
class ThenMarkFixture : public DatabaseFixture {
protected:
    // The holder of the record's bytes and the mark, loaded as game data or as outside input
    // (expecting that result); null when refused.
    template <class H>
    static Core::RefPtr<H> loadHolderThenMark(const std::vector<std::uint8_t>& record, bool checked,
                                              Serialization::LoadError expected = Serialization::LoadError::None)
    {
        const TestSupport::Bytes bytes = holderBody<H>(thenMark(record));
        Core::RefPtr<H> holder;
        if (!checked) {
            Serialization::loadObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), holder);
            return holder;
        }
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), holder);
        EXPECT_EQ(result.error(), expected) << result.describe();
        return holder;
    }

    // The record itself; the mark must follow its body.
    template <class H>
    static auto loadRecordThenMark(const std::vector<std::uint8_t>& record, bool checked,
                                   Serialization::LoadError expected = Serialization::LoadError::None)
    {
        const Core::RefPtr<H> holder = loadHolderThenMark<H>(record, checked, expected);
        decltype(holder->held.record) loaded;
        if (holder) {
            EXPECT_EQ(holder->held.mark, kMark);
            loaded = holder->held.record;
        }
        return loaded;
    }
};

} // namespace RecordTest
