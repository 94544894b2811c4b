#pragma once
// How the stand-ins name a record in their log lines: its network id, "none" without one.
#include "database/Data.h"

#include <string>

namespace Client::Interim {

inline std::string idText(const Database::Data* record)
{
    return record != nullptr ? std::to_string(record->id()) : std::string("none");
}

} // namespace Client::Interim
