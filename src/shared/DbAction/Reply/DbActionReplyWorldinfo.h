#pragma once
#include "shared/DbAction/ActionBase.h"

#include <string>

namespace Shared {

// A text about the world that the server composed for the client to show.
// character count u32 (without the terminating 0); that many u16 units; u16 0
class DbActionReplyWorldinfo : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ReplyWorldinfo;

    DbActionReplyWorldinfo();
    explicit DbActionReplyWorldinfo(std::u16string_view text);
    ~DbActionReplyWorldinfo() override;

    void execute(ActionContext&) override {}
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const std::u16string& text() const { return m_text; }

private:
    std::u16string m_text; // without the terminating 0
};

} // namespace Shared
