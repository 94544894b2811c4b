#pragma once
// The client's requests to the server. Each request number's payload, with its field list, is in
// shared/Request; a client request class derives from SendRequest<Payload> and only gives the
// payload its values (its constructors name what the GUI has at hand).
#include "shared/DbAction/ActionBase.h"
#include "shared/Request/RequestAction.h"

namespace Client {

// A request of the client: built and pushed on the main thread, written once into the frame's
// stream and released. The client neither reads nor applies its own requests.
template <Shared::RequestPayload P>
class SendRequest : public Shared::PayloadAction<P, Shared::Cl2SvAction> {
    using Base = Shared::PayloadAction<P, Shared::Cl2SvAction>;

public:
    void execute(Shared::ActionContext&) override {}
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        Base::write(translation, out);
        written();
    }
    void read(Shared::Translation&, Shared::ActionReader&) override {}

protected:
    using Base::Base;
    ~SendRequest() override = default;

    // For a request whose sending also changes the client's copy.
    virtual void written() const {}
};

} // namespace Client
