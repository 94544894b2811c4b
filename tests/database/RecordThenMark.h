#pragma once
// A record reference followed by a mark, held by a holder record: a body that reads more or
// fewer bytes than it was given shows in the mark.
#include "Holder.h"
#include "core/RefPtr.h"
#include "support/Bytes.h"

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

} // namespace RecordTest
