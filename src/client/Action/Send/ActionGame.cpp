#include "client/Action/Send/ActionGame.h"

#include "core/Report.h"

namespace Client {

ActionGamePause::ActionGamePause(std::uint32_t pause, std::uint8_t reasons, std::uint8_t slot)
    : m_pause(pause != 0), m_reasons(reasons), m_slot(slot)
{
    Core::raiseReport(kReportChannel, ".\\Action\\Send\\ActionGame.cpp", 92, "Client::ActionGamePause::ActionGamePause",
                      m_pause ? "Client send pause %u" : "Client send continue %u", static_cast<unsigned>(reasons));
}

} // namespace Client
