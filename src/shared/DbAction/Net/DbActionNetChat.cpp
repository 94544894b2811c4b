#include "shared/DbAction/Net/DbActionNetChat.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionNetChat::DbActionNetChat() : Sv2ClAction(kType) {}

DbActionNetChat::DbActionNetChat(std::uint8_t sender, const Core::WideString& text)
    : Sv2ClAction(kType), m_sender(sender), m_text(text)
{
}

void DbActionNetChat::execute(ActionContext&) {}

// sender u8; zero byte; text wstr
void DbActionNetChat::write(Translation&, ActionWriter& out) const
{
    out.u8(m_sender);
    out.zeroByte();
    out.wstr(m_text);
}

void DbActionNetChat::read(Translation&, ActionReader& in)
{
    m_sender = in.u8();
    in.zeroByte();
    in.wstr(m_text);
}

} // namespace Shared
