#pragma once
#include "core/RefPtr.h"
#include "database/Data.h"
#include "database/Dataset.h"
#include "database/Record.h"
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {

class Trader;

// What a pirate clan keeps beyond its trader record. Counted and saved through
// record references, but not synchronised on its own: its body has no head, and
// its change bits and id stay unused. It derives from Data so that taking a
// world apart reaches its record.
class PirateInfo : public Record<PirateInfo, Data> {
public:
    static constexpr const char* kTypeName = "PirateInfo";
    static constexpr std::uint32_t kTypeVersion = 0;

    PirateInfo();
    ~PirateInfo() override;

    // A clan founded at a world step: no record, no end value, no cell.
    void found(std::uint32_t clanValue, std::uint32_t foundingStep);
    // The clan goes into the world's clan history.
    void close(Dataset* record, std::uint32_t endValue);
    // The clan's last attack at sea: its world step (kept as the fourth value) and cell.
    void noteAttack(std::uint32_t step, SeaMapCell cell)
    {
        m_fourthValue = step;
        m_cell = cell;
    }

    std::uint32_t clanValue() const { return m_clanValue; }
    std::uint32_t foundingStep() const { return m_foundingStep; }
    std::uint32_t endValue() const { return m_endValue; }
    std::uint32_t fourthValue() const { return m_fourthValue; }
    SeaMapCell cell() const { return m_cell; }
    Dataset* record() const { return m_record.get(); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_clanValue, self.m_foundingStep, self.m_endValue, self.m_fourthValue, self.m_cell, self.m_record);
    }

private:
    // The clan's values travel in its trader's body.
    friend struct SyncBody<Trader>;

    std::uint32_t m_clanValue = 0;
    std::uint32_t m_foundingStep = 0;
    std::uint32_t m_endValue = 0;
    std::uint32_t m_fourthValue = 0;
    SeaMapCell m_cell;
    Core::RefPtr<Dataset> m_record;
};

} // namespace Database
