/*
 * Builds the pause request, where any nonzero pause value sets the reasons and zero clears them,
 * and reports it at once.
 */
#include "client/Action/Send/ActionGame.h"

#include "core/Report.h"

namespace Client {

ActionGamePause::ActionGamePause(std::uint32_t pause, std::uint8_t reasons, std::uint8_t slot)
    : SendRequest({.set = pause != 0, .bits = reasons, .slot = slot})
{
    // The report shows the reason bits, not the slot.
    Core::raiseReport(kReportChannel, ".\\Action\\Send\\ActionGame.cpp", 92, "Client::ActionGamePause::ActionGamePause",
                      m_payload.set ? "Client send pause %u" : "Client send continue %u", static_cast<unsigned>(reasons));
}

} // namespace Client
