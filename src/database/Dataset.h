#pragma once
#include "database/Data.h"

namespace Database {

// The root of all persistent records. Records hold references to each other in both
// directions, so counting alone never frees a world: it is taken apart (Database::takeApart)
// before its last release.
class Dataset : public Data {
protected:
    Dataset() = default;
    ~Dataset() override = default;
};

} // namespace Database
