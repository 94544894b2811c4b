#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>

namespace Database {

// A town's status block: its weather code and the values kept with it, the advisor factor,
// the blockade, two pressure counters with their flags, the flag word and a triple of values.
// The change word is the synchronisation's (not saved). The town saves the block as a
// structure of layout 7; older layouts lack some members (the field list says which).
struct TownStatus {
    static constexpr std::uint8_t kLayoutVersion = 7;

    // Change word.
    static constexpr std::uint32_t kTypeChanged = 0x1;
    static constexpr std::uint32_t kByteAChanged = 0x2;
    static constexpr std::uint32_t kFlagsChanged = 0x4;
    static constexpr std::uint32_t kUniversityChanged = 0x8;
    static constexpr std::uint32_t kBuildingStageChanged = 0x10;
    static constexpr std::uint32_t kBlockadeChanged = 0x20;
    static constexpr std::uint32_t kTripleChanged = 0x40;
    // The fire protection: the town's fountain counts (the town's bytes A and B), its hospitals
    // (byte C here).
    static constexpr std::uint32_t kFountainsChanged = 0x80;
    static constexpr std::uint32_t kHospitalsChanged = 0x100;

    // Flag word.
    static constexpr std::uint32_t kPressureFlag = 0x1;  // famine: counter A reached 20
    static constexpr std::uint32_t kPlagueFlag = 0x2;
    static constexpr std::uint32_t kWallBuiltFlag = 0x40;
    static constexpr std::uint32_t kKindMask = 0x700;    // the status kind: 0x100, 0x200 or 0x400
    static constexpr std::uint32_t kCounterBFlag = 0x8000; // counter B went past 40

    static constexpr std::uint16_t kNeutralFactor = 1024; // 1.0 in 1/1024
    static constexpr std::uint16_t kReducedFactor = 717;  // 0.7
    static constexpr std::uint8_t kCounterAMax = 25;
    static constexpr std::uint8_t kCounterAFlagAt = 20;
    static constexpr std::uint8_t kCounterBMax = 40;

    // Stores the status of a type with its value; active selects the reduced factor.
    void setStatus(std::uint32_t value, std::uint8_t type, bool active);
    // The factor the advisor applies to a topic (1024 = unchanged).
    std::uint16_t getAdvisorValue(std::uint32_t topic) const;
    // Moves both counters; true when a flag changed.
    bool addPressure(std::int8_t delta, std::uint32_t time);
    // Sets or clears flag 0x2 with its time; true when it changed.
    bool setFlag(bool on, std::uint32_t time);
    // True when any of the three changed.
    bool setTriple(std::uint32_t value, std::uint32_t time, std::uint8_t byte);
    // Sets or clears the bits of the flag word; true when the word changed.
    bool setFlags(std::uint32_t bits, bool on);
    // A changed value restarts the counter; true when it changed.
    bool setBlockade(std::uint16_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.value, self.valueB, self.slotType10, self.slotType6, self.slotType0);
        v.since(layout, 1, self.flagTime, 0u);
        v.since(layout, 5, self.fireTime, 0u);
        v.field(self.factor, self.factorCopy, self.blockadeValue, self.blockadeCounter);
        v.field(self.statusType, self.previousType, self.byteA, self.counterA);
        if (layout >= 7) {
            v.field(self.counterB);
        } else {
            v.onLoad(self, [](auto& status) { status.counterB = status.counterA; });
        }
        v.field(self.universityState, self.buildingStage);
        v.since(layout, 1, self.byteC, std::uint8_t{0});
        v.since(layout, 2, self.byteD, std::uint8_t{0});
        v.since(layout, 4, self.byteE, std::uint8_t{0});
        v.field(self.byteF, self.flagWord, self.tripleValue);
        v.since(layout, 6, self.tripleTime, 0u);
        v.since(layout, 6, self.tripleByte, kDefaultTripleByte);
        v.since(layout, 4, self.twentyBytes, std::array<std::uint8_t, kGoodCount>{});
        v.since(layout, 4, self.clearTime, 0u);
    }

    static constexpr std::uint8_t kDefaultTripleByte = 120;
    static constexpr std::uint8_t kDefaultByte = 12;

    std::uint32_t changeWord = 0;
    std::uint32_t value = 0;
    std::uint32_t valueB = 0;
    std::uint32_t slotType10 = 0;
    std::uint32_t slotType6 = 0;
    std::uint32_t slotType0 = 0;
    std::uint32_t flagTime = 0;
    std::uint32_t fireTime = 0;
    std::uint16_t factor = kNeutralFactor;
    std::uint16_t factorCopy = kNeutralFactor;
    std::uint16_t blockadeValue = 0;
    std::uint16_t blockadeCounter = 0;
    std::uint8_t statusType = 0; // the weather code
    std::uint8_t previousType = 0;
    std::uint8_t byteA = 0;
    std::uint8_t counterA = 0; // 0..25
    std::uint8_t counterB = 0; // 0..40
    std::uint8_t universityState = 0;
    std::uint8_t buildingStage = 0;
    std::uint8_t byteC = 0;
    std::uint8_t byteD = 0;
    std::uint8_t byteE = 0;
    std::uint8_t byteF = 0;
    std::uint32_t flagWord = 0;
    std::uint32_t tripleValue = 0;
    std::uint32_t tripleTime = 0;
    std::uint8_t tripleByte = kDefaultTripleByte;
    std::array<std::uint8_t, kGoodCount> twentyBytes = {
        kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte,
        kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte,
        kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte, kDefaultByte};
    std::uint32_t clearTime = 0; // when flag 0x1 was last cleared
};

} // namespace Database
