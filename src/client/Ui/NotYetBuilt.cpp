// The UI proxies whose own issues come later: their places in the proxy set, with the calls the
// set makes logged in the one log of calls into services still to come.
#include "client/Interim/CallLog.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/UiProxyGuild.h"

#include <string>

namespace Client {

namespace {

std::string withFlag(const char* operation, bool flag) { return std::string(operation) + (flag ? "(1)" : "(0)"); }

} // namespace

// The guild proxy comes with the guild hall.
void UiProxyGuild::connect(ClientData* client)
{
    Interim::logCall("UiProxyGuild::connect");
    m_client = client;
}

void UiProxyGuild::close(bool open)
{
    Interim::logCall(withFlag("UiProxyGuild::close", open));
    m_open = false;
}

} // namespace Client

// The goods lines of the screens' icon tooltips come with the screen-helpers issue: logged, the
// text as it was.
namespace NGFxGUI {

void appendGoodLine(Core::WideString&, std::uint32_t good, std::uint32_t amount)
{
    Client::Interim::logCall("appendGoodLine(" + std::to_string(good) + ", " + std::to_string(amount) + ")");
}

} // namespace NGFxGUI
