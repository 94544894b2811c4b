#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

// An obstacle on a sea-battle field, as the battle set-up places it.
class SeaBattleObstacle : public Record<SeaBattleObstacle> {
public:
    static constexpr const char* kTypeName = "SeaBattleObstacle";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::int16_t kNoValue = -1;

    SeaBattleObstacle();
    ~SeaBattleObstacle() override;

    void releaseReference() { m_record.reset(); }

    std::int16_t value() const { return m_value; }
    void setValue(std::int16_t value) { m_value = value; }
    Dataset* record() const { return m_record.get(); }
    void setRecord(Dataset* record) { m_record = record; }
    // The kind of obstacle (its value), the index of its model in the static data.
    std::int16_t obstacleType() const { return m_value; }
    // Where the battle set-up placed it; none: the obstacle is not shown.
    Dataset* placement() const { return m_record.get(); }
    const Vector4& vector() const { return m_vector; }
    std::uint32_t lastValue() const { return m_lastValue; }
    void setVector(const Vector4& vector, std::uint32_t lastValue)
    {
        m_vector = vector;
        m_lastValue = lastValue;
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_value, self.m_record);
        v.version(0);
        v.field(self.m_vector.x, self.m_vector.y, self.m_vector.z, self.m_vector.w, self.m_lastValue);
    }

private:
    std::int16_t m_value = kNoValue;
    Core::RefPtr<Dataset> m_record;
    Vector4 m_vector;
    std::uint32_t m_lastValue = 0;
};

} // namespace Database
