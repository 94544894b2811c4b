#include "shared/DbAction/Mission/DbActionMissionCreate.h"

#include "database/Town.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <bit>

namespace Shared {

namespace {

constexpr std::uint32_t kIdBytes = 4;
constexpr std::uint32_t kValue1Changed = Database::MissionObjects::kTownConditionChanged;
constexpr std::uint32_t kValue2Changed = 0x40;
constexpr std::uint32_t kValue3Changed = 0x80;

void writeRecords(const Database::RecordArray<Database::Dataset>& records, ActionWriter& out)
{
    out.u32(static_cast<std::uint32_t>(records.size()));
    for (const auto& record : records) {
        out.id(record.get());
    }
}

void readRecords(Database::RecordArray<Database::Dataset>& records, const Translation& translation, ActionReader& in)
{
    const std::uint32_t count = in.archive().readCount(kIdBytes);
    records.reserve(in.archive().capacityFor(count, kIdBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const auto id = static_cast<std::int32_t>(in.u32());
        Database::Data* record = id > 0 && !in.failed() ? translation.find(static_cast<std::uint32_t>(id)) : nullptr;
        records.emplace_back(dynamic_cast<Database::Dataset*>(record));
    }
}

void readWords(std::vector<std::uint32_t>& words, ActionReader& in)
{
    const std::uint32_t count = in.archive().readCount(kIdBytes);
    words.reserve(in.archive().capacityFor(count, kIdBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        words.push_back(in.u32());
    }
}

void readValue(std::uint32_t& value, std::uint32_t changedBit, Database::MissionObjects& objects, ActionReader& in)
{
    const auto read = static_cast<std::uint32_t>(in.s32());
    if (read != value) {
        value = read;
        objects.changeWord |= changedBit;
    }
}

} // namespace

DbActionMissionCreate::DbActionMissionCreate() : Sv2ClAction(kType) {}

DbActionMissionCreate::~DbActionMissionCreate()
{
    m_objects.freeLists();
}

void DbActionMissionCreate::set(std::int32_t missionIndex, Database::Trader* trader, Database::Town* town,
                                std::uint32_t state, const Database::MissionObjects& objects)
{
    m_missionIndex = missionIndex;
    m_trader = trader;
    m_town = town;
    m_state = state;
    m_objects.assign(objects);
    m_mission = Core::makeRef<Database::Mission>();
}

void DbActionMissionCreate::execute(ActionContext&)
{
    if (!m_mission || !m_trader) {
        return;
    }
    m_mission->assign(static_cast<std::uint32_t>(m_missionIndex), m_trader.get(), m_town.get(), m_state, m_objects);
    if (m_trader->world) {
        m_trader->world->missionBlock().missions.push_back(m_mission);
    }
}

void DbActionMissionCreate::writeObjects(const Database::MissionObjects& objects, ActionWriter& out)
{
    writeRecords(objects.listA, out);
    writeRecords(objects.listB, out);
    writeRecords(objects.listC, out);
    out.u32(static_cast<std::uint32_t>(objects.listD.size()));
    for (const std::uint32_t number : objects.listD) {
        out.u32(number);
    }
    out.u32(static_cast<std::uint32_t>(objects.listE.size()));
    for (const std::uint32_t real : objects.listE) {
        out.f32(std::bit_cast<float>(real));
    }
    out.s32(static_cast<std::int32_t>(objects.townCondition.word));
    out.s32(static_cast<std::int32_t>(objects.value));
    out.s32(static_cast<std::int32_t>(objects.thirdValue));
}

void DbActionMissionCreate::readObjects(Database::MissionObjects& objects, const Translation& translation,
                                        ActionReader& in)
{
    objects.listA.clear();
    objects.listB.clear();
    objects.listC.clear();
    objects.listD.clear();
    objects.listE.clear();
    readRecords(objects.listA, translation, in);
    readRecords(objects.listB, translation, in);
    readRecords(objects.listC, translation, in);
    readWords(objects.listD, in);
    // The reals travel as 32-bit reals and are kept as their bits.
    readWords(objects.listE, in);
    readValue(objects.townCondition.word, kValue1Changed, objects, in);
    readValue(objects.value, kValue2Changed, objects, in);
    readValue(objects.thirdValue, kValue3Changed, objects, in);
}

// index s32; trader id Trader; town id Town; state u32; the object block; mission new Mission
void DbActionMissionCreate::write(Translation& translation, ActionWriter& out) const
{
    out.s32(m_missionIndex);
    out.id(m_trader.get());
    out.id(m_town.get());
    out.u32(m_state);
    writeObjects(m_objects, out);
    if (m_mission) {
        out.created(translation, *m_mission);
    } else {
        out.u32(0);
    }
}

void DbActionMissionCreate::read(Translation& translation, ActionReader& in)
{
    m_missionIndex = in.s32();
    in.id(translation, m_trader);
    in.id(translation, m_town);
    m_state = in.u32();
    readObjects(m_objects, translation, in);
    in.created(translation, m_mission);
}

} // namespace Shared
