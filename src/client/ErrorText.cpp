#include "client/ErrorText.h"

#include "core/WideString.h"

namespace Client {

ErrorText& ErrorText::instance()
{
    // Not on any heap: its count stays at the 1 it was made with, so no reference destroys it.
    static ErrorText text;
    return text;
}

void ErrorText::title(const Database::Mission*, Core::WideString& out) { out = Core::WideString(kText); }

std::uint32_t ErrorText::runningText(const Database::Mission*, Core::WideString& out)
{
    out = Core::WideString(kText);
    return 0;
}

std::uint32_t ErrorText::detailText(ClientData*, const Database::Mission*, Core::WideString& out)
{
    out = Core::WideString(kText);
    return kDetailFlags;
}

void ErrorText::fillDialog(const Database::Mission*, Core::WideString&, Core::WideString& text)
{
    text = Core::WideString(kText);
}

} // namespace Client
