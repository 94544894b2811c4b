#include "shared/DbAction/Captain/DbActionCreateCaptain.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionCreateCaptain::DbActionCreateCaptain() : Sv2ClAction(kType) {}

DbActionCreateCaptain::DbActionCreateCaptain(Database::Town* town, const Database::ByteTriple& attributes,
                                             const Skills& skills, Database::Convoy* convoy)
    : Sv2ClAction(kType), m_town(town), m_convoy(convoy), m_captain(Core::makeRef<Database::Captain>()),
      m_attributes(attributes), m_skills(skills)
{
}

// id Town (0 none); id Convoy (0 none); new Captain; four skill bytes; three attribute bytes
void DbActionCreateCaptain::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_town.get());
    out.id(m_convoy.get());
    if (m_captain) {
        out.created(translation, *m_captain);
    } else {
        out.u32(0);
    }
    for (const std::uint8_t skill : m_skills) {
        out.u8(skill);
    }
    for (const std::uint8_t attribute : m_attributes.bytes) {
        out.u8(attribute);
    }
}

void DbActionCreateCaptain::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_town);
    in.id(translation, m_convoy);
    in.created(translation, m_captain);
    for (std::uint8_t& skill : m_skills) {
        skill = in.u8();
    }
    for (std::uint8_t& attribute : m_attributes.bytes) {
        attribute = in.u8();
    }
}

void DbActionCreateCaptain::execute(ActionContext&)
{
    if (!m_captain) {
        return;
    }
    Database::Captain& captain = *m_captain;
    captain.initialize(m_attributes, m_skills);
    if (!m_town) {
        if (m_convoy) {
            captain.assignCommand(m_convoy.get());
            m_convoy->setCaptain(&captain);
        }
        return;
    }
    captain.setTown(m_town.get());
    if (m_town->dataPart) {
        Database::appendUnique(m_town->dataPart->captains, &captain);
    }
}

} // namespace Shared
