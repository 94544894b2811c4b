#pragma once

namespace Shared {

// Adds the generated file "constdata.dat" under "/ini": in front of a stored file of that name
// when every rule-table source exists (the tables are then always built from the ini files),
// behind it otherwise (a stored cache then wins). The generated "navmapdata.dat" goes behind a
// stored file of its name. No folder "/ini" is a fatal report.
void createBinaryFileNodes();

} // namespace Shared
