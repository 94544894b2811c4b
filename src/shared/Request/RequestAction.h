#pragma once
// A client's request on the wire. Each request number has one payload structure in src/shared:
// its members with their meaning and its field list, once, in wire order,
//
//     struct TradeRequest {
//         static constexpr Cl2SvActionType kType = Cl2SvActionType::Trade;
//         Core::RefPtr<Database::Town> town;
//         ...
//         template <class Self, class V>
//         static void fields(Self& self, V& v);
//     };
//
// with the forms of the action field lists (ActionFields.h) and the two of the requests below
// (mappedId, archiveText). The client's request class sends a payload (Client::SendRequest), the
// server's reads one and handles it (Server::PayloadRequest), and the tests write one into the
// bytes they send: the wire form cannot differ between them. SharedRequests.h lists every
// payload by its number.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionFields.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/HeldId.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <concepts>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Shared {

// A payload: a structure with a field list. Most carry their number (kType); a layout that
// several numbers share is given its number by the action that carries it.
template <class P>
concept RequestPayload = ActionStructure<P>;

template <class P>
concept NumberedPayload = RequestPayload<P> && requires { P::kType; };

// A layout that several numbers share, as the payload of one of them.
template <Cl2SvActionType N, RequestPayload Layout>
struct NumberedRequest : Layout {
    static constexpr Cl2SvActionType kType = N;
};

// An action whose fields are the payload's. Base is the side's request base (Cl2SvAction on the
// client, the server's request class on the server); it is constructed from the number.
template <RequestPayload P, class Base>
class PayloadAction : public Base {
public:
    using Payload = P;

    const P& payload() const { return m_payload; }

    void write(Translation& translation, ActionWriter& out) const override
    {
        ActionFieldWriter walker(translation, out);
        P::fields(m_payload, walker);
    }
    void read(Translation& translation, ActionReader& in) override
    {
        ActionFieldReader walker(translation, in);
        P::fields(m_payload, walker);
    }
    void collectReferences(std::vector<Database::Data*>& records) const override
    {
        ActionReferenceCollector walker(records);
        P::fields(m_payload, walker);
    }
    std::string describe() const override
    {
        std::ostringstream text;
        ActionFieldDump walker(text);
        P::fields(m_payload, walker);
        return text.str();
    }

protected:
    PayloadAction()
        requires NumberedPayload<P>
        : Base(P::kType)
    {
    }
    explicit PayloadAction(P payload)
        requires NumberedPayload<P>
        : Base(P::kType), m_payload(std::move(payload))
    {
    }
    // A layout that several numbers share, under one of them.
    PayloadAction(Cl2SvActionType type, P payload) : Base(type), m_payload(std::move(payload)) {}
    ~PayloadAction() override = default;

    P m_payload;
};

// [mapped id] The id under which the writer's Translation holds the record, looked up without
// mapping it: 0 for none, 0xFFFFFFFF for a record it does not hold. Read as a ref.
template <class V, class R>
void mappedId(V& v, R& record)
{
    if constexpr (std::same_as<V, ActionFieldWriter>) {
        writeHeldId(v.translation(), v.out(), record.get());
    } else {
        v.ref(record);
    }
}

// [archive text] The archive's object prefix byte 0, then the text.
template <class V, class T>
void archiveText(V& v, T& text)
{
    v.zeroByte();
    v.field(text);
}

// A text as the requests carry it: one without units (or only the terminating zero) is the
// empty text, n = 1.
inline Core::WideString requestText(const Core::WideString& text)
{
    return text.isEmpty() ? Core::WideString() : text;
}

// Writes the payload as its request: the number byte, then the fields.
template <NumberedPayload P>
void writeRequest(const P& payload, Translation& translation, ActionWriter& out)
{
    out.u8(static_cast<std::uint8_t>(P::kType));
    ActionFieldWriter walker(translation, out);
    P::fields(payload, walker);
}

} // namespace Shared
