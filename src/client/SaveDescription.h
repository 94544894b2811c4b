#pragma once
#include "core/WideString.h"

#include <cstdint>
#include <functional>

namespace Database {
class World;
}

namespace Client {

// The description a save file's header carries for the load-and-save screen, which splits it at
// '#' and '&': the world's date, the play time, the player's emblem letter, the game mode and, in
// parentheses, the level. Every saved game is described so, whoever writes it.
class SaveDescription {
public:
    static constexpr const char16_t* kFormat = u"%1#%2&%3#%4 (%5)";
    // A scenario's place in the start table, by its game mode; asked only for a scenario.
    using StartTableIndex = std::function<std::int32_t(std::uint8_t mode)>;

    // The world played for `playTime` seconds by a player of the emblem (0 for the letter A).
    // Without a start table a scenario counts as the table's first.
    static Core::WideString of(const Database::World& world, std::uint32_t playTime, std::uint8_t emblem,
                               const StartTableIndex& startTableIndex = {});
};

} // namespace Client
