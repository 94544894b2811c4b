#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"

namespace Database {
class Ship;
} // namespace Database

namespace Shared {
class DataMgr;
} // namespace Shared

namespace Client {

class Reaction;

// A convoy that a ship of the local player leaves may be left with more cargo than its other
// ships can carry: the convoy is held from before the ship leaves until the change is applied,
// and the player is told when its load then exceeds its capacity.
class ConvoyOverloadCheck {
public:
    // The user message of an overloaded convoy.
    static constexpr std::uint32_t kOverloadMessage = 17;

    // Holds the convoy when it has a cargo container and at least two ships, and the rules know
    // no type for the ship or the load is at most the capacity plus the type's capacity.
    void hold(Database::Convoy* convoy, const Database::Ship& ship, const Shared::DataMgr* rules);
    // After the change: the message when the held convoy's load exceeds its capacity. The
    // convoy is let go.
    void check(const Reaction& reaction);

    Database::Convoy* held() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Client
