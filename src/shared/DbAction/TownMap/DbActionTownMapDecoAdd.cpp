#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownMapDecoAdd::DbActionTownMapDecoAdd() : Sv2ClAction(kType) {}

DbActionTownMapDecoAdd::DbActionTownMapDecoAdd(Database::Town* town, const Database::DecoObject::Transform& transform,
                                               std::uint8_t kind)
    : Sv2ClAction(kType), m_decoration(Core::makeRef<Database::DecoObject>()), m_town(town), m_transform(transform),
      m_kind(kind)
{
}

void DbActionTownMapDecoAdd::execute(ActionContext&)
{
    if (!m_decoration || !m_town) {
        return;
    }
    m_decoration->initialize(m_town.get(), m_transform, m_kind);
    m_town->map.addDecoObject(m_decoration.get());
}

void DbActionTownMapDecoAdd::write(Translation& translation, ActionWriter& out) const
{
    if (m_decoration) {
        out.created(translation, *m_decoration);
    } else {
        out.u32(0);
    }
    out.ref(translation, m_town.get());
    for (const auto& row : m_transform) {
        for (const float value : row) {
            out.f32(value);
        }
    }
    out.u8(m_kind);
}

void DbActionTownMapDecoAdd::read(Translation& translation, ActionReader& in)
{
    in.createdOrNone(translation, m_decoration);
    in.ref(translation, m_town);
    for (auto& row : m_transform) {
        for (float& value : row) {
            value = in.f32();
        }
    }
    m_kind = in.u8();
}

} // namespace Shared
