#pragma once
#include "core/WideString.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// A chat line from the player in a slot. The client's class shows it.
class DbActionNetChat : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetChat;

    DbActionNetChat();
    DbActionNetChat(std::uint8_t sender, const Core::WideString& text);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::uint8_t sender() const { return m_sender; }
    const Core::WideString& text() const { return m_text; }

private:
    std::uint8_t m_sender = 0; // the sender's slot
    Core::WideString m_text;
};

} // namespace Shared
