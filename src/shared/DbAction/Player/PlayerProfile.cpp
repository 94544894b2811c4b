/*
 * Writes and reads the profile in one layout: a zero byte and a name, twice, then the four choices
 * as bytes.
 */
#include "shared/DbAction/Player/PlayerProfile.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

void PlayerProfile::write(ActionWriter& out) const
{
    out.zeroByte();
    out.wstr(firstName);
    out.zeroByte();
    out.wstr(familyName);
    for (const std::uint8_t choice : choices) {
        out.u8(choice);
    }
}

// Each step must match write in kind and order.
void PlayerProfile::read(ActionReader& in)
{
    in.zeroByte();
    in.wstr(firstName);
    in.zeroByte();
    in.wstr(familyName);
    for (std::uint8_t& choice : choices) {
        choice = in.u8();
    }
}

} // namespace Shared
