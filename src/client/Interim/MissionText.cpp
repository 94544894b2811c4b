/*
 * Gives each text operation a base version that writes one log line and leaves its output
 * arguments as the caller passed them. The operations are virtual, so a kind of mission can
 * override those it has words for.
 */
#include "client/Interim/MissionText.h"

#include "client/Interim/CallLog.h"

namespace Client {

void MissionText::title(const Database::Mission*, Core::WideString&) { Interim::logCall("MissionText::title"); }

// Answers 0, so no button flag is set.
std::uint32_t MissionText::runningText(const Database::Mission*, Core::WideString&)
{
    Interim::logCall("MissionText::runningText");
    return 0;
}

std::uint32_t MissionText::detailText(ClientData*, const Database::Mission*, Core::WideString&)
{
    Interim::logCall("MissionText::detailText");
    return 0;
}

void MissionText::fillDialog(const Database::Mission*, Core::WideString&, Core::WideString&)
{
    Interim::logCall("MissionText::fillDialog");
}

void MissionText::fillDialogEntries(const Database::Mission*, std::vector<Core::WideString>&)
{
    Interim::logCall("MissionText::fillDialogEntries");
}

void MissionText::fillChoiceList(const Database::Mission*, std::vector<MissionChoiceRow>&)
{
    Interim::logCall("MissionText::fillChoiceList");
}

// False for every value: no extra part.
bool MissionText::extra(const Database::Mission*, std::int32_t)
{
    Interim::logCall("MissionText::extra");
    return false;
}

} // namespace Client
