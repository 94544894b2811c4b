/*
 * Keeps a text up to its first 0 unit.
 */
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"

namespace Shared {

DbActionReplyWorldinfo::DbActionReplyWorldinfo(std::u16string_view text)
{
    // Without a 0, find gives npos and substr keeps everything.
    text = text.substr(0, text.find(u'\0'));
    m_text.assign(text.begin(), text.end());
}

} // namespace Shared
