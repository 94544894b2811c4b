/*
 * Copies, empties and frees the lists and values of a mission's script. Copying marks everything
 * as changed, while release and freeLists leave the change word as it is.
 */
#include "database/Traders/MissionObjects.h"

#include <algorithm>

namespace Database {

namespace {

void assignRecords(RecordArray<Dataset>& target, const RecordArray<Dataset>& source)
{
    if (&target == &source) {
        return;
    }
    RecordArray<Dataset> copy = source; // holds the new references before the old go
    // Growth at least doubles the capacity: with room for 4 and 5 records to hold, 8 are reserved.
    if (target.capacity() < copy.size()) {
        target.reserve(std::max(copy.size(), target.capacity() * 2));
    }
    target.clear();
    for (Core::RefPtr<Dataset>& record : copy) {
        target.push_back(std::move(record));
    }
}

template <class T>
void freeStorage(std::vector<T>& list)
{
    // Swapping with an empty temporary gives the storage back when it is destroyed; clear() would
    // keep the capacity.
    std::vector<T>().swap(list);
}

} // namespace

void MissionObjects::assign(const MissionObjects& source)
{
    assignRecords(listA, source.listA);
    assignRecords(listB, source.listB);
    assignRecords(listC, source.listC);
    if (this != &source) {
        listD = source.listD;
        listE = source.listE;
    }
    townCondition = source.townCondition;
    value = source.value;
    thirdValue = source.thirdValue;
    changeWord = kAllChanged;
}

void MissionObjects::clearTownCondition()
{
    // A zero word counts as already cleared, so repeated calls mark no change.
    if (townCondition.word != 0) {
        changeWord |= kTownConditionChanged;
        townCondition = TownCondition();
    }
}

void MissionObjects::release()
{
    listA.clear();
    listB.clear();
    listC.clear();
    listD.clear();
    listE.clear();
    townCondition = TownCondition();
    value = 0;
    thirdValue = 0;
}

void MissionObjects::freeLists()
{
    freeStorage(listE);
    freeStorage(listD);
    freeStorage(listC);
    freeStorage(listB);
    freeStorage(listA);
}

} // namespace Database
