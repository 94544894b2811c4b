/*
 * Applies changes to a town's status block and notes in changeWord which group of members was
 * touched. setStatus derives the factor that getAdvisorValue later hands out by topic, and keeps
 * the status kind in bits of flagWord. addPressure, setFlag and setFlags edit that same word and
 * share kFlagsChanged with it.
 */
#include "database/Towns/TownStatus.h"

#include <algorithm>

namespace Database {

void TownStatus::setStatus(std::uint32_t newValue, std::uint8_t type, bool active)
{
    // The clients set the status through this same operation, told the type and the value; they
    // must be told whenever the call changes what it leaves behind, the previous type included,
    // not only when the type changes.
    if (type != statusType || newValue != value || previousType != statusType) {
        changeWord |= kTypeChanged;
    }
    // The old type has to be saved before statusType is overwritten. After a change from 0 to 6,
    // the same call again moves previousType from 0 to 6 and is marked too; a third one is not.
    previousType = statusType;
    value = newValue;
    statusType = type;

    std::uint32_t kind = 0;
    std::uint16_t newFactor = kNeutralFactor;
    // Types 0, 6 and 10 also keep the value in a slot of their own, which calls for other types
    // leave alone. Type 6 is reduced whatever active says and has no kind bit.
    switch (type) {
    case 0:
        slotType0 = newValue;
        if (active) {
            kind = 0x100;
            newFactor = kReducedFactor;
        }
        break;
    case 6:
        slotType6 = newValue;
        newFactor = kReducedFactor;
        break;
    case 7:
    case 8:
    case 9:
        if (active) {
            kind = 0x400;
            newFactor = kReducedFactor;
        }
        break;
    case 10:
        slotType10 = newValue;
        if (active) {
            kind = 0x200;
            newFactor = kReducedFactor;
        }
        break;
    default:
        break;
    }
    factor = newFactor;
    factorCopy = newFactor;
    // The kind bits are replaced as a group, so going from 0x100 to 0x400 leaves no stale bit.
    if ((flagWord & kKindMask) != kind) {
        flagWord = (flagWord & ~kKindMask) | kind;
        changeWord |= kFlagsChanged;
    }
}

std::uint16_t TownStatus::getAdvisorValue(std::uint32_t topic) const
{
    switch (topic) {
    case 2:
    case 3:
    case 18:
        // With type 8 active, topic 3 yields 717 while topic 4 still yields 1024.
        return statusType >= 6 && statusType <= 10 ? factor : kNeutralFactor;
    case 4:
    case 6:
    case 17:
        return statusType == 0 ? factor : kNeutralFactor;
    default:
        return kNeutralFactor;
    }
}

bool TownStatus::addPressure(std::int8_t delta, std::uint32_t time)
{
    bool changed = false;
    // The sum is an int, so 3 with a delta of -5 gives -2 and ends at 0 instead of wrapping. The
    // flag is raised from 20 on, stays while the counter falls, and is cleared only at 0.
    const int a = counterA + delta;
    if (a > 0) {
        counterA = static_cast<std::uint8_t>(std::min(a, int{kCounterAMax}));
        if (counterA >= kCounterAFlagAt && (flagWord & kPressureFlag) == 0) {
            flagWord |= kPressureFlag;
            changeWord |= kFlagsChanged;
            changed = true;
        }
    } else {
        counterA = 0;
        if ((flagWord & kPressureFlag) != 0) {
            flagWord &= ~kPressureFlag;
            clearTime = time;
            changeWord |= kFlagsChanged;
            changed = true;
        }
    }

    // This flag needs a push beyond the maximum: 38 + 2 stores 40 without it, one more gives 41,
    // which is clamped to 40 and sets it.
    const int b = counterB + delta;
    if (b <= 0) {
        counterB = 0;
        if ((flagWord & kCounterBFlag) != 0) {
            flagWord &= ~kCounterBFlag;
            changeWord |= kFlagsChanged;
            changed = true;
        }
    } else if (b <= kCounterBMax) {
        counterB = static_cast<std::uint8_t>(b);
    } else {
        counterB = kCounterBMax;
        if ((flagWord & kCounterBFlag) == 0) {
            flagWord |= kCounterBFlag;
            changeWord |= kFlagsChanged;
            changed = true;
        }
    }
    return changed;
}

bool TownStatus::setFlag(bool on, std::uint32_t time)
{
    if (((flagWord & kPlagueFlag) != 0) == on) {
        return false;
    }
    flagWord = on ? (flagWord | kPlagueFlag) : (flagWord & ~kPlagueFlag);
    flagTime = time;
    changeWord |= kFlagsChanged;
    return true;
}

bool TownStatus::setTriple(std::uint32_t newValue, std::uint32_t time, std::uint8_t byte)
{
    if (tripleValue == newValue && tripleTime == time && tripleByte == byte) {
        return false;
    }
    tripleValue = newValue;
    tripleTime = time;
    tripleByte = byte;
    changeWord |= kTripleChanged;
    return true;
}

bool TownStatus::setFlags(std::uint32_t bits, bool on)
{
    const std::uint32_t flags = on ? flagWord | bits : flagWord & ~bits;
    if (flags == flagWord) {
        return false;
    }
    flagWord = flags;
    changeWord |= kFlagsChanged;
    return true;
}

bool TownStatus::setBlockade(std::uint16_t newValue)
{
    if (newValue == blockadeValue) {
        return false;
    }
    blockadeValue = newValue;
    // An unchanged value has returned above and keeps its counter.
    blockadeCounter = 0;
    changeWord |= kBlockadeChanged;
    return true;
}

} // namespace Database
