/*
 * Ends the library; a later CL10nLib::instance() call builds a new, empty one.
 */
#include "l10n/L10nLib.h"
#include "l10n/Singleton.h"
#include "l10n/Util.h"

namespace NL10nIntern {

void shutdown()
{
    CUtil::destroy();
    CL10nLib::destroy();
}

} // namespace NL10nIntern
