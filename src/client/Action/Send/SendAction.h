#pragma once
// The client's requests to the server. Each request class states its number (kType) and its
// fields once, in wire order, in
//
//     template <class Self, class V>
//     static void fields(Self& self, V& v);
//
// with the forms of the action field lists (shared/DbAction/ActionFields.h) and the two of the
// requests below: mappedId and archiveText.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionFields.h"
#include "shared/DbAction/Building/HeldId.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <concepts>
#include <sstream>
#include <string>
#include <vector>

namespace Client {

// A request of the client: built and pushed on the main thread, written once into the frame's
// stream and released. The client neither reads nor applies its own requests.
template <class Self>
class SendAction : public Shared::Cl2SvAction {
public:
    void execute(Shared::ActionContext&) override {}
    void write(Shared::Translation& translation, Shared::ActionWriter& out) const override
    {
        Shared::ActionFieldWriter walker(translation, out);
        const Self& self = static_cast<const Self&>(*this);
        Self::fields(self, walker);
        // A request whose sending also changes the client's copy says so in `written`.
        if constexpr (requires { self.written(); }) {
            self.written();
        }
    }
    void read(Shared::Translation&, Shared::ActionReader&) override {}
    void collectReferences(std::vector<Database::Data*>& records) const override
    {
        Shared::ActionReferenceCollector walker(records);
        Self::fields(static_cast<const Self&>(*this), walker);
    }
    std::string describe() const override
    {
        std::ostringstream text;
        Shared::ActionFieldDump walker(text);
        Self::fields(static_cast<const Self&>(*this), walker);
        return text.str();
    }

protected:
    SendAction() : Shared::Cl2SvAction(Self::kType) {}
    // For the classes that carry more than one number.
    explicit SendAction(Shared::Cl2SvActionType type) : Shared::Cl2SvAction(type) {}
    ~SendAction() override = default;
};

// [mapped id] The id under which the writer's Translation holds the record, looked up without
// mapping it: 0 for none, 0xFFFFFFFF for a record it does not hold. The server reads it as a ref.
template <class V, class R>
void mappedId(V& v, const Core::RefPtr<R>& record)
{
    if constexpr (std::same_as<V, Shared::ActionFieldWriter>) {
        Shared::writeHeldId(v.translation(), v.out(), record.get());
    } else {
        v.ref(record);
    }
}

// [archive text] The archive's object prefix byte 0, then the text.
template <class V>
void archiveText(V& v, const Core::WideString& text)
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

} // namespace Client
