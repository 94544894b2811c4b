#pragma once
#include "core/RefPtr.h"
#include "database/DecoObject.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A decoration placed on a town map.
// new DecoObject; ref Town; transform 16 f32 (rows in order); kind u8
class DbActionTownMapDecoAdd : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapDecoAdd;

    DbActionTownMapDecoAdd();
    DbActionTownMapDecoAdd(Database::Town* town, const Database::DecoObject::Transform& transform, std::uint8_t kind);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::DecoObject* decoration() const { return m_decoration.get(); }

private:
    Core::RefPtr<Database::DecoObject> m_decoration;
    Core::RefPtr<Database::Town> m_town;
    Database::DecoObject::Transform m_transform = {};
    std::uint8_t m_kind = 0;
};

} // namespace Shared
