#pragma once
#include "database/Dataset.h"
#include "database/RecordArray.h"
#include "database/Traders/TownCondition.h"

#include <cstdint>
#include <vector>

namespace Database {

// What a mission's script keeps: records it watches, numbers, a town condition.
// What each list means belongs to the mission kind's script.
struct MissionObjects {
    static constexpr std::uint8_t kLayoutVersion = 1;

    // Bits of the change word, one per member.
    static constexpr std::uint32_t kAllChanged = 0xFFFFFFFF;
    static constexpr std::uint32_t kListAChanged = 0x1;
    static constexpr std::uint32_t kListBChanged = 0x2;
    static constexpr std::uint32_t kListCChanged = 0x4;
    static constexpr std::uint32_t kListDChanged = 0x8;
    static constexpr std::uint32_t kListEChanged = 0x10;
    static constexpr std::uint32_t kTownConditionChanged = 0x20;
    static constexpr std::uint32_t kValueChanged = 0x40;
    static constexpr std::uint32_t kThirdValueChanged = 0x80;
    static constexpr std::uint32_t kNoValue = 0xFFFFFFFF;

    // References to the source's records are taken before the ones held are
    // released, so assigning the objects to themselves keeps every record alive.
    void assign(const MissionObjects& source);
    void clearTownCondition();
    // Releases the records and empties every list; the lists keep their storage.
    void release();
    // Releases the records and frees the lists' storage.
    void freeLists();

    std::uint32_t changeWord = 0; // not saved
    RecordArray<Dataset> listA;
    RecordArray<Dataset> listB;
    RecordArray<Dataset> listC;
    std::vector<std::uint32_t> listD;
    std::vector<std::uint32_t> listE;
    TownCondition townCondition;
    std::uint32_t value = kNoValue; // handed to the mission-idle event when the mission ends
    std::uint32_t thirdValue = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.listA, self.listB, self.listC, self.listD, self.listE, self.townCondition.word, self.value);
        v.since(version, 1, self.thirdValue, 0u);
    }
};

} // namespace Database
