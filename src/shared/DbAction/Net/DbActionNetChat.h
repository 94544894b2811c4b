#pragma once
#include "core/WideString.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A chat line from the player in a slot. The client's class shows it.
class DbActionNetChat : public FieldAction<DbActionNetChat> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetChat;

    DbActionNetChat() = default;
    DbActionNetChat(std::uint8_t sender, const Core::WideString& text);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_sender);
        v.zeroByte();
        v.field(self.m_text);
    }

    void execute(ActionContext& context) override;

    std::uint8_t sender() const { return m_sender; }
    const Core::WideString& text() const { return m_text; }

private:
    std::uint8_t m_sender = 0; // the sender's slot
    Core::WideString m_text;
};

} // namespace Shared
