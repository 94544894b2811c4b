/*
 * Maps equal names to one stored pointer; without a database the caller's text must stay alive.
 */
#include "render/BaseParameter.h"

#include "core/StringDatabase.h"

namespace Render {

const char* BaseParameter::internName(const char* name)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(name) : name;
}

} // namespace Render
