#pragma once
// Stand-in for the mission text classes until the missions' client side exists: the base whose
// text operations do nothing and log their calls.

#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {
class WideString;
} // namespace Core

namespace Database {
class Mission;
} // namespace Database

namespace Client {

class ClientData;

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
};

} // namespace Client
