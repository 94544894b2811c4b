#pragma once
// A navigation map without cells and a name manager without names: what a test's server and
// client apply their rules with where the test draws no sea and counts no names. The rules find
// no water, river, lane point or name on them.
#include "core/RefPtr.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"

namespace TestSupport {

struct BlankMaps {
    Core::RefPtr<Shared::NavMap> navMap = Core::makeRef<Shared::NavMap>();
    Core::RefPtr<Shared::NameMgr> names = Core::makeRef<Shared::NameMgr>();
};

} // namespace TestSupport
