#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class Convoy;
class Town;
class Trader;

// A captain: commands a convoy, or waits in a town for one. Four skills of 0 to 5.
class Captain : public Record<Captain> {
public:
    static constexpr const char* kTypeName = "Captain";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Set when the whole-number level of a skill changes (all four are sent then).
    static constexpr std::uint32_t kChangeSkills = 0x1;
    static constexpr std::size_t kSkillCount = 4;
    static constexpr float kMaxSkill = 5.0f;
    // The skill that speeds up the commanded convoy.
    static constexpr std::uint32_t kSailingSkill = 1;

    Captain();
    ~Captain() override;

    // Skill bytes above 4 give the full skill; town, convoy, owner and record U are dropped.
    void initialize(const ByteTriple& attributes, const std::array<std::uint8_t, kSkillCount>& skillBytes);
    // Places him in a town (nothing without one): he waits there from its world time and
    // commands nothing.
    void setTown(Town* town);
    // He no longer waits in his town (its list is the caller's to leave).
    void leaveTown();
    // Gives him a convoy (nothing without one) and its owner; he leaves his town.
    void assignCommand(Convoy* convoy);
    // 0 for a skill that is not one of the four.
    float getSkill(std::uint32_t skill) const;
    // Kept to 0..5; nothing for a skill that is not one of the four.
    void setSkill(std::uint32_t skill, float value);
    // The whole-number level of a skill value, truncated (a value beyond any level is kept to 255).
    static std::uint8_t levelOf(float skill);

    Town* town() const { return m_town.get(); }
    Convoy* convoy() const { return m_convoy.get(); }
    Trader* owner() const { return m_owner.get(); }
    Dataset* recordU() const { return m_recordU.get(); }
    void setRecordU(Dataset* record) { m_recordU = record; }
    const ByteTriple& attributes() const { return m_attributes; }
    std::uint32_t waitingSince() const { return m_waitingSince; }
    std::uint8_t byteV() const { return m_byteV; }
    std::uint8_t byteW() const { return m_byteW; }
    void setBytes(std::uint8_t v, std::uint8_t w)
    {
        m_byteV = v;
        m_byteW = w;
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_town, self.m_convoy, self.m_owner, self.m_attributes, self.m_waitingSince, self.m_skills,
                self.m_recordU, self.m_byteV, self.m_byteW);
    }

private:
    friend struct SyncBody<Captain>;

    Core::RefPtr<Town> m_town; // where he waits
    Core::RefPtr<Convoy> m_convoy;
    Core::RefPtr<Trader> m_owner;
    Core::RefPtr<Dataset> m_recordU;
    ByteTriple m_attributes;
    std::array<float, kSkillCount> m_skills = {};
    std::uint32_t m_waitingSince = 0; // world time when he was placed in a town
    std::uint8_t m_byteV = 0;
    std::uint8_t m_byteW = 0;
};

} // namespace Database
