/*
 * Changes a player's family through three actions: a wedding fills the spouse fields, a new child
 * is added with the current world time, and a death clears either a child slot or the spouse
 * fields. They share the FamilyBlock in the trader's player data, where a value of 0 means
 * unmarried. Each action's read() takes its fields in the order its write() puts them out.
 */
#include "shared/DbAction/Player/DbActionPlayerFamily.h"

#include "database/FamilyBlock.h"
#include "database/PlayerData.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

// The family block keeps the marriage step in value, the spouse in triple, the spouse flag in
// further and the family value in lastValue; a child's value is its birth step.

namespace {

void writeTriple(ActionWriter& out, const Database::ByteTriple& triple)
{
    for (const std::uint8_t byte : triple.bytes) {
        out.u8(byte);
    }
}

void readTriple(ActionReader& in, Database::ByteTriple& triple)
{
    for (std::uint8_t& byte : triple.bytes) {
        byte = in.u8();
    }
}

} // namespace

DbActionPlayerWedding::DbActionPlayerWedding() : Sv2ClAction(kType) {}

DbActionPlayerWedding::DbActionPlayerWedding(Database::Trader* trader, const Database::ByteTriple& spouse,
                                             std::uint8_t flag)
    : Sv2ClAction(kType), m_trader(trader), m_spouse(spouse), m_flag(flag)
{
}

void DbActionPlayerWedding::execute()
{
    // The world is needed for its time, which becomes the marriage step.
    if (!m_trader || !m_trader->playerData || !m_trader->world) {
        return;
    }
    Database::FamilyBlock& family = m_trader->playerData->family();
    // A nonzero step means there is a spouse already, and a second wedding must not replace it.
    if (family.value != 0) {
        return;
    }
    family.value = m_trader->world->worldTime();
    family.triple = m_spouse;
    family.further = m_flag;
    family.lastValue = kStartValue;
}

void DbActionPlayerWedding::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    writeTriple(out, m_spouse);
    out.u8(m_flag);
}

// Must mirror write() field by field: the stream carries no names here, so a swapped order would
// put bytes into the wrong members.
void DbActionPlayerWedding::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    readTriple(in, m_spouse);
    m_flag = in.u8();
}

DbActionPlayerNewChild::DbActionPlayerNewChild() : Sv2ClAction(kType) {}

DbActionPlayerNewChild::DbActionPlayerNewChild(Database::Trader* trader, const Database::ByteTriple& child, bool flag)
    : Sv2ClAction(kType), m_trader(trader), m_child(child), m_flag(flag)
{
}

void DbActionPlayerNewChild::execute()
{
    // Without a world there is no birth step to give the child, so nothing is added.
    if (m_trader && m_trader->playerData && m_trader->world) {
        m_trader->playerData->family().addChild(m_child, m_flag ? 1 : 0, m_trader->world->worldTime());
    }
}

void DbActionPlayerNewChild::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    writeTriple(out, m_child);
    out.boolean(m_flag);
}

void DbActionPlayerNewChild::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    readTriple(in, m_child);
    m_flag = in.boolean();
}

DbActionPlayerFamilyDeath::DbActionPlayerFamilyDeath() : Sv2ClAction(kType) {}

DbActionPlayerFamilyDeath::DbActionPlayerFamilyDeath(Database::Trader* trader, std::uint8_t member)
    : Sv2ClAction(kType), m_trader(trader), m_member(member)
{
}

void DbActionPlayerFamilyDeath::execute()
{
    // No world is needed here, unlike for the wedding and the birth, because no time is stored.
    if (!m_trader || !m_trader->playerData) {
        return;
    }
    Database::FamilyBlock& family = m_trader->playerData->family();
    // Numbers below kChildSlots name a child's slot; kChildSlots itself and anything above it mean
    // the spouse.
    if (m_member < Database::FamilyBlock::kChildSlots) {
        family.removeChild(m_member);
        return;
    }
    // Resetting the step to 0 is what lets a later wedding pass its check; the other spouse fields
    // are cleared with it so that nothing of the old marriage remains.
    family.value = 0;
    family.triple = {};
    family.further = 0;
    family.lastValue = 0;
}

void DbActionPlayerFamilyDeath::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.u8(m_member);
}

void DbActionPlayerFamilyDeath::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    m_member = in.u8();
}

} // namespace Shared
