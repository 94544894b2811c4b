#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

constexpr std::uint32_t kUnitBytes = 2;

} // namespace

DbActionReplyWorldinfo::DbActionReplyWorldinfo() : Sv2ClAction(kType) {}

DbActionReplyWorldinfo::DbActionReplyWorldinfo(std::u16string_view text)
    : Sv2ClAction(kType), m_text(text.substr(0, text.find(u'\0')))
{
}

DbActionReplyWorldinfo::~DbActionReplyWorldinfo() = default;

void DbActionReplyWorldinfo::write(Translation&, ActionWriter& out) const
{
    out.u32(static_cast<std::uint32_t>(m_text.size()));
    for (char16_t unit : m_text) {
        out.u16(static_cast<std::uint16_t>(unit));
    }
    out.u16(0);
}

void DbActionReplyWorldinfo::read(Translation&, ActionReader& in)
{
    const std::uint32_t count = in.archive().readCount(kUnitBytes);
    std::u16string text;
    text.reserve(in.archive().capacityFor(count, kUnitBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        text.push_back(static_cast<char16_t>(in.u16()));
    }
    in.u16();
    m_text = std::move(text);
}

} // namespace Shared
