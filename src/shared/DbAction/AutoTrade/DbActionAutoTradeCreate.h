/*
 * Describes the action that brings a new trade route into being on both sides of the stream. A
 * sender picks the constructor for a convoy or a trek, which leaves the other reference null. A
 * reader starts from the default constructor, with no route until fields fills it in.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A new trade route named after its number, given to a convoy or a trek without one.
class DbActionAutoTradeCreate : public FieldAction<DbActionAutoTradeCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeCreate;
    // ActionTable::executesAtOnce reports this for the number, so the action runs when it is
    // queued.
    static constexpr bool kExecuteAtOnce = true;
    static constexpr const char* kDefaultNameId = "ID_GUI_ROUTE_DEFAULT_NAME";

    DbActionAutoTradeCreate() = default;
    DbActionAutoTradeCreate(Database::Convoy* convoy, std::uint32_t number);
    DbActionAutoTradeCreate(Database::Trek* trek, std::uint32_t number);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The order here is the stream's layout: convoy, trek, route, number.
        v.id(self.m_convoy);
        v.id(self.m_trek);
        v.createdOrNone(self.m_route);
        v.field(self.m_number);
    }

    void execute(ActionContext& context) override;

    // Borrowed from the action's reference; null in a default-constructed action.
    Database::AutoTradeLogic* route() const { return m_route.get(); }

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint32_t m_number = 0;
};

} // namespace Shared
