#pragma once
// Stand-in for the mission text classes until the missions' client side exists: the base whose
// text operations do nothing and log their calls.

#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Core {
class WideString;
} // namespace Core

namespace Database {
class Mission;
} // namespace Database

namespace Client {

class ClientData;

// One row of a mission's choice list: the value it stands for.
struct MissionChoiceRow {
    std::int32_t value = 0;
};

// The words of one kind of mission. Each operation writes into the given text.
class MissionText : public Core::ReferencedObjectUnchecked {
public:
    virtual void title(const Database::Mission* mission, Core::WideString& out);
    // The text of the mission in the missions screen; answers its button flags.
    virtual std::uint32_t runningText(const Database::Mission* mission, Core::WideString& out);
    // The text of an offer or of a running mission shown from a town board; answers its
    // button flags.
    virtual std::uint32_t detailText(ClientData* client, const Database::Mission* mission, Core::WideString& out);
    // The content of the mission's dialog.
    virtual void fillDialog(const Database::Mission* mission, Core::WideString& title, Core::WideString& text);
    // The entries of the mission's dialog: the campaign dialog shows their texts in its panels.
    virtual void fillDialogEntries(const Database::Mission* mission, std::vector<Core::WideString>& entries);
    // The rows of the mission's choice list; for a campaign dialog the first row's value is the
    // tutorial its tutorial button plays.
    virtual void fillChoiceList(const Database::Mission* mission, std::vector<MissionChoiceRow>& rows);
    // The extra part of the mission's end screen (its movie) for the value; true when it has one.
    virtual bool extra(const Database::Mission* mission, std::int32_t value);
};

} // namespace Client
