/*
 * Takes a new decoration across the stream: the constructor makes a record without filling it,
 * fields carries it along with its placement, and execute does the filling and placing.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A decoration placed on a town map.
class DbActionTownMapDecoAdd : public FieldAction<DbActionTownMapDecoAdd> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapDecoAdd;

    // Holds no decoration and no town; until fields supplies both, execute returns without effect.
    DbActionTownMapDecoAdd() = default;
    DbActionTownMapDecoAdd(Database::Town* town, const Database::DecoObject::Transform& transform, std::uint8_t kind);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_decoration);
        v.ref(self.m_town);
        // The transform travels row by row, four values to a row, so its layout is part of the
        // stream.
        for (auto& row : self.m_transform) {
            v.field(row[0], row[1], row[2], row[3]);
        }
        v.field(self.m_kind);
    }

    void execute(ActionContext& context) override;

    Database::DecoObject* decoration() const { return m_decoration.get(); }

private:
    Core::RefPtr<Database::DecoObject> m_decoration;
    Core::RefPtr<Database::Town> m_town;
    Database::DecoObject::Transform m_transform = {};
    std::uint8_t m_kind = 0;
};

} // namespace Shared
