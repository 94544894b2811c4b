#pragma once
#include "shared/DbAction/FieldAction.h"

#include <string>
#include <string_view>
#include <vector>

namespace Shared {

// A text about the world that the server composed for the client to show.
class DbActionReplyWorldinfo : public FieldAction<DbActionReplyWorldinfo> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyWorldinfo;

    DbActionReplyWorldinfo() = default;
    explicit DbActionReplyWorldinfo(std::u16string_view text);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.template list<std::uint32_t>(self.m_text);
        // The terminating 0 unit.
        v.zeroByte();
        v.zeroByte();
    }

    void execute(ActionContext&) override {}

    std::u16string text() const { return {m_text.begin(), m_text.end()}; }

private:
    std::vector<char16_t> m_text; // without the terminating 0
};

} // namespace Shared
