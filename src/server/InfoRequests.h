#pragma once
// A client asks the server for what the change synchronisation does not carry: the pending
// contents of its convoys, the citizen and production figures of the world, the state of its
// convoys, and a text report of the world as its trader sees it.
//
// Who is answered: the answers about a trader and its convoys (sub-types 0, 4 and 5) are the
// sender's alone: they are given for the sender's own trader and convoys only and go to the
// requesting client, never to the others. The world's figures (1 and 2) and the empty content
// answer (3) go out to every client like any other action.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Data;
}

namespace Server {

class ServerActionRequest final : public FieldRequest<ServerActionRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Request;

    // What is asked for; the record named with it is given in brackets.
    enum SubType : std::uint8_t {
        kConvoyContents = 0,  // (the sender's trader) his convoys whose cargo changed since last asked
        kWorldCitizens = 1,   // (any) the citizen figures of the whole world
        kWorldProduction = 2, // (any) the citizens, then the changed production slots of every office
        kNoContents = 3,      // (any) a content answer without entries
        kConvoyState = 4,     // (a convoy of the sender's) the changed conditions of its owner's convoys
        kWorldReport = 5,     // (the sender's trader) the world report
    };
    static constexpr std::uint8_t kLastSubType = kWorldReport;

    ServerActionRequest();
    ServerActionRequest(Database::Data* record, std::uint8_t subType);
    ~ServerActionRequest() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_record);
        v.field(self.m_subType);
    }

    void execute(Shared::ActionContext& context) override;

private:
    // Hands the answer to the sender's client alone.
    void reply(ServerData& server, Shared::Sv2ClAction* action) const;

    Core::RefPtr<Database::Data> m_record;
    std::uint8_t m_subType = 0;
};

} // namespace Server
