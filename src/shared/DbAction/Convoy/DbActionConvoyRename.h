#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A convoy takes a name slot, and a player's convoy the custom name in that slot.
class DbActionConvoyRename : public FieldAction<DbActionConvoyRename> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyRename;

    DbActionConvoyRename() = default;
    DbActionConvoyRename(Database::Convoy* convoy, std::uint16_t slot, const Core::WideString& name);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_convoy);
        v.field(self.m_slot);
        v.zeroByte();
        v.field(self.m_name);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint16_t m_slot = 0;
    Core::WideString m_name;
};

} // namespace Shared
