/*
 * Takes a graph of records apart in two passes: an explicit stack first gathers whatever can be
 * reached from the root, then each gathered record drops its references.
 */
#include "database/Teardown.h"

#include "core/RefPtr.h"
#include "database/Data.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Database {

void takeApart(Core::ReferencedObject* root, std::span<const Core::ReferencedObject* const> outside)
{
    std::vector<Core::ReferencedObject*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    std::unordered_set<const Data*> seen;
    std::vector<Core::RefPtr<Data>> held; // keeps every record alive until all are apart
    while (!pending.empty()) {
        Core::ReferencedObject* object = pending.back();
        pending.pop_back();
        auto* record = dynamic_cast<Data*>(object);
        // Passes over objects that are not records, those listed as outside, and records already
        // met; the last test ends the walk on cycles.
        if (record == nullptr || std::find(outside.begin(), outside.end(), object) != outside.end() ||
            !seen.insert(record).second) {
            continue;
        }
        held.emplace_back(record);
        record->collectReferences(pending);
    }
    // Dropping waits for the walk to end, because the stack holds plain pointers that an early
    // release could leave dangling.
    for (const Core::RefPtr<Data>& record : held) {
        record->dropReferences(Data::Drop::Everything);
    }
}

} // namespace Database
