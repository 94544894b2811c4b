#pragma once
// What the proxies of the town's buildings share: the client's current player, town, world and
// rule tables, the send queue, the generic dialogs, and the inside of a building whose window
// dims the town's sounds and plays the building's own loop while it is open. Main thread only.

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Sound {
class Event;
}

namespace Client {

class ClientData;
class SendActionQueue;
class Sound;
class StateMgr;
class UiProxySet;

// What a building's inside dims: every sound group of the sound service, or only the music and
// atmosphere machines (the office, the guild and the shipyard).
enum class InteriorDimming { AllGroups, Machines };

// A building's inside heard, for the windows that open one: the dimmed sounds fade down to the
// dimmed volume over the fade time and the building's loop starts when the sound is on. Answers
// the loop, or null when the sound has none. Without a sound nothing happens.
Core::RefPtr<::Sound::Event> enterInteriorSound(Sound* sound, const char* loop, InteriorDimming dimming);
// Leaving it: the loop (if any) stops and the same sounds fade back to full volume.
void leaveInteriorSound(Sound* sound, ::Sound::Event* loop, InteriorDimming dimming);

// The game state a building proxy reads; every answer is null without a client.
class UiClientAccess {
public:
    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

protected:
    StateMgr* states() const;
    UiProxySet* proxies() const;
    Database::Trader* player() const;
    Database::Town* town() const;
    Database::World* world() const;
    const Shared::DataMgr* rules() const;
    SendActionQueue* sendQueue() const;
    // The world's step count, 0 without a world.
    std::uint32_t worldTime() const;
    // The player governs the current town.
    bool playerIsMayor() const;
    void openDialog(std::int32_t kind) const;
    void signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;

    ClientData* m_client = nullptr;
};

// A building's window with its inside loop. Opening asks the state manager for the window and,
// when granted, fades every sound group down and starts the loop; closing asks again and, when
// granted, stops the loop and fades the groups back.
class UiBuildingInterior : public UiClientAccess {
public:
    static constexpr float kFadeSeconds = 2.0f;
    static constexpr float kDimmedVolume = 0.1f;

    UiBuildingInterior(std::uint32_t window, const char* loop);
    ~UiBuildingInterior();
    UiBuildingInterior(const UiBuildingInterior&) = delete;
    UiBuildingInterior& operator=(const UiBuildingInterior&) = delete;

    bool isOpen() const { return m_open; }
    // The client, closed and silent.
    void setClient(ClientData* client);

protected:
    // Whether the window was granted (and the loop started).
    bool openInterior();
    // Whether the window's closing was granted.
    bool closeInterior();

    bool m_open = false;

private:
    std::uint32_t m_window;
    const char* m_loop;
    Core::RefPtr<::Sound::Event> m_sound;
};

} // namespace Client
