#include "client/Interim/MediterraneanMap.h"

#include "client/Interim/CallLog.h"

#include <sstream>

namespace Client {

// Stands for the carve quad added to the map's render batch.
void MediterraneanMap::carveCircle(float x, float y, float width, float height)
{
    std::ostringstream line;
    line << "MediterraneanMap::carveCircle(" << x << ", " << y << ", " << width << ", " << height << ")";
    Interim::logCall(line.str());
}

} // namespace Client
