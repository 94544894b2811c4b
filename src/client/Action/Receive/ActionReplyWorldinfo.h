#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Reply/DbActionReplyWorldinfo.h"

namespace Client {

// The server's text about the world, kept in the user folder as "worldinfo.txt".
class ActionReplyWorldinfo : public ReceivedAction<Shared::DbActionReplyWorldinfo> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    // The file in the user folder; its name is ours alone, the server never names it.
    static constexpr const char* kFileName = "worldinfo.txt";
    // Shorter texts are not written.
    static constexpr std::size_t kMinimumLength = 2;

    explicit ActionReplyWorldinfo(ClientData* client) : ReceivedAction(client) {}

    // Writes the text's 16-bit units, little-endian and without a terminator, through the save
    // service, which replaces the file only once everything is written.
    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionReplyWorldinfo> : OwnSide<ActionReplyWorldinfo> {};

} // namespace Client
