#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTownMapDecoRemove::DbActionTownMapDecoRemove() : Sv2ClAction(kType) {}

DbActionTownMapDecoRemove::DbActionTownMapDecoRemove(Database::DecoObject* decoration)
    : Sv2ClAction(kType), m_decoration(decoration)
{
}

void DbActionTownMapDecoRemove::execute(ActionContext&)
{
    if (!m_decoration || m_decoration->town() == nullptr) {
        return;
    }
    m_decoration->town()->map.removeDecoObject(m_decoration.get());
}

void DbActionTownMapDecoRemove::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_decoration.get());
}

void DbActionTownMapDecoRemove::read(Translation& translation, ActionReader& in) { in.ref(translation, m_decoration); }

} // namespace Shared
