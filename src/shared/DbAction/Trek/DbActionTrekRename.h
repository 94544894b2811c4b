/*
 * Carries a rename as trek, owner, slot and text, which fields lists in stream order and execute
 * applies to trek and owner independently.
 */
#pragma once
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Trek.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A trek takes a name slot, and a player's trek the custom name in that slot.
class DbActionTrekRename : public FieldAction<DbActionTrekRename> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekRename;

    DbActionTrekRename() = default;
    DbActionTrekRename(Database::Trek* trek, const Core::WideString& name, std::uint16_t slot);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trek);
        // The owner has its own id in the stream, since execute takes it from the action and does
        // not ask the trek.
        v.id(self.m_owner);
        v.field(self.m_slot);
        // Keeps its place between slot and name; without it the name would be read one byte off.
        v.zeroByte();
        v.field(self.m_name);
    }

    void execute(ActionContext& context) override;

    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::Trader> m_owner;
    std::uint16_t m_slot = 0;
    Core::WideString m_name;
};

} // namespace Shared
