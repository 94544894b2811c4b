/*
 * Carries a chat line with its sender's slot; running it changes nothing here.
 */
#include "shared/DbAction/Net/DbActionNetChat.h"

namespace Shared {

DbActionNetChat::DbActionNetChat(std::uint8_t sender, const Core::WideString& text)
    : m_sender(sender), m_text(text)
{
}

void DbActionNetChat::execute(ActionContext&) {}

} // namespace Shared
