#pragma once
// The requests about the game as a whole: clients announce themselves and leave, the host starts,
// loads and quits a game, clients save, pause, ask for speeds and chat, and the host removes a
// client or sets the pause on trade.
//
// Who may ask: a peer announces, leaves and quits only for itself (its transport's GUID, whatever
// GUID its request names); whatever changes the game as a whole (starting, loading and ending the
// game, stepping the speed, the pirates' activity, the pause on trade, removing a client) needs
// the host's slot (ServerRequest::fromHostSlot); saves, pauses, speed votes and chat act for the
// sender's own slot. A peer's chat is limited (ChatLimit), and a line is never longer than a
// player can type.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/GameRequests.h"

namespace Server {

// A client announces itself: it gets a slot, and every client gets the whole client table.
class ServerActionGameGuid final : public PayloadRequest<Shared::GameGuidRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A client leaves: its slot empties, the others are told, and its pause reasons are gone.
class ServerActionGameLeave final : public PayloadRequest<Shared::GameLeaveRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The host starts a new game while none runs.
class ServerActionStartGame final : public PayloadRequest<Shared::StartGameRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The host loads a saved game while none runs; the loaded world is then put right where a save
// cannot hold what it needs.
class ServerActionLoadGame final : public PayloadRequest<Shared::LoadGameRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // The mission kind whose running missions mark their town's site as under research.
    static constexpr const char* kResearchMissionKind = "LF07";

    void execute(Shared::ActionContext& context) override;
};

// A client quits; with the keep flag 0 the game ends for everyone.
class ServerActionQuitGame final : public PayloadRequest<Shared::QuitGameRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A speed command: the host steps the speed; every client votes for or against the battle speed.
class ServerActionGameSpeed final : public PayloadRequest<Shared::GameSpeedRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A client asks for the game saved: the saved world goes to that client alone.
class ServerActionGameSave final : public PayloadRequest<Shared::GameSaveRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A client sets or clears its pause reasons.
class ServerActionGamePause final : public PayloadRequest<Shared::GamePauseRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The host sets the world's activity level.
class ServerActionGameActivity final : public PayloadRequest<Shared::GameActivityRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A chat line for every client: a peer's within its limit, cut to the longest a player types; a
// peer that keeps chatting past its limit is given up (ServerData::disconnecting).
class ServerActionGameChat final : public PayloadRequest<Shared::GameChatRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The host removes a client: every client is told; the record stays until the client leaves.
class ServerActionGameKick final : public PayloadRequest<Shared::GameKickRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The host turns the pause on trade on or off; it counts from the next pause bookkeeping.
class ServerActionGamePauseOnTrade final : public PayloadRequest<Shared::GamePauseOnTradeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

namespace DbAccess {

// What a loaded world cannot keep is put right: real-time sea battles are fought out
// automatically, the research site set is rebuilt, the towns' no-election bit and the convoys'
// figures are recomputed. Nothing without a world.
void repairLoadedWorld(RuleContext& context);

} // namespace DbAccess

} // namespace Server
