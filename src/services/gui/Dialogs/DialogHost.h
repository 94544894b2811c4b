#pragma once
// What the generic dialogs ask of the game: the values their fills show, the texts by id, the
// number formats of the game, and where the player's answer goes. The client installs one host
// on the GUI player; without a host a dialog shows neutral values and its answers go nowhere.

#include "core/WideString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NGFxGUI {

class GuiMovieBase;

// The values one dialog's fill reads; each field names the dialogs that use it, and a field no
// proxy has set keeps its neutral value.
struct DialogFacts {
    // The current town's name (kinds 4, 5, 20, 33, 34, 38, 48, 49).
    std::u16string townName;
    // The building's town (25 to 29), the relocation town (61 to 63).
    std::u16string otherTownName;
    // The player's home town (63).
    std::u16string homeTownName;
    // The buyer or seller (25, 26), the player (38).
    std::u16string firstName;
    std::u16string lastName;
    // A single name: the route (6 to 8), the save (9 to 11), the first battle side (15), the
    // defence convoy (50), the mission (47), the building type's text (21).
    std::u16string name;
    // Text that comes from a peer or the lobby (64, 66 to 68, 77, 78): escaped before it is shown.
    std::u16string peerName;
    // The mission dialog (46): title, text and the two button texts, and how many buttons.
    std::u16string missionTitle;
    std::u16string missionText;
    std::u16string missionButton1;
    std::u16string missionButton2;
    std::uint32_t missionButtons = 1;
    // A completion date (37: day, month 1..12, year; 86: as text).
    std::uint32_t day = 0;
    std::uint32_t month = 1;
    std::uint32_t year = 0;
    std::u16string dateText;
    // The player's gold and the value the dialog asks about: a price (25, 26), a cost (22, 62),
    // an amount (23, 35, 87), a count (1).
    std::int64_t gold = 0;
    std::int64_t amount = 0;
    // The building's type (25 to 29; 50 none), the player's rank (38).
    std::int32_t buildingType = 50;
    std::int32_t rank = 0;
    // Super factory (26), missing requirement (24), running mission (47), no town or the
    // department flag set (48).
    bool flag = false;
    // The sea battle's two sides, whether it is a town defence and its retreat level (17).
    std::int32_t firstSideType = 0;
    std::int32_t secondSideType = 0;
    bool townDefence = false;
    std::int32_t retreatLevel = 6;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The player's answer to the dialog of the movie: true the accepting one (OK), false the
    // refusing one (Cancel).
    virtual void answerDialog(GuiMovieBase* movie, bool accepted) = 0;
    // The values for the fill of the dialog class.
    virtual DialogFacts dialogFacts(std::string_view className) = 0;
    // The load progress of a joining client in percent, or -1 when there is no report.
    virtual std::int32_t connectProgress() = 0;
    // Plays the sound event (the join request's bell).
    virtual void playSound(const char* name) = 0;

    // The localised text of the id.
    virtual std::u16string text(const char* id);
    // The text with its placeholder of the index filled by the value, under the digit pattern
    // the placeholder carries.
    virtual std::u16string insertNumber(std::u16string text, std::int64_t value, int index);
    // The text with "%1" filled by a value with a fraction, cut to the decimals the text asks for.
    virtual std::u16string decimalText(std::u16string text, float value);
};

// Text from outside the game (a peer's or a lobby user's name) made safe for an HTML field:
// cut to kMaxPeerText characters, then the HTML specials escaped.
inline constexpr std::size_t kMaxPeerText = 32;
std::u16string escapePeerText(std::u16string_view text);
// The same with a cap of its own (never cutting a surrogate pair in two).
std::u16string escapePeerText(std::u16string_view text, std::size_t maxChars);

} // namespace NGFxGUI
