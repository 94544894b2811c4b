/*
 * Fills the new decoration from the held values and puts it on the town's map.
 */
#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"

namespace Shared {

DbActionTownMapDecoAdd::DbActionTownMapDecoAdd(Database::Town* town, const Database::DecoObject::Transform& transform,
                                               std::uint8_t kind)
    : m_decoration(Core::makeRef<Database::DecoObject>()), m_town(town), m_transform(transform), m_kind(kind)
{
}

void DbActionTownMapDecoAdd::execute(ActionContext&)
{
    if (!m_decoration || !m_town) {
        return;
    }
    // Comes before addDecoObject, so that the map receives a decoration with its town, transform
    // and kind set.
    m_decoration->initialize(m_town.get(), m_transform, m_kind);
    m_town->map.addDecoObject(m_decoration.get());
}

} // namespace Shared
