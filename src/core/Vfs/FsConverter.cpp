/*
 * Source notifications do nothing by default, so a converter may ignore them.
 */
#include "core/Vfs/FsConverter.h"

namespace Core {

void FsConverter::sourceChanged(std::uint32_t, FsConversionRecord&) {}

void FsConverter::sourceRemoved(std::uint32_t, FsConversionRecord&) {}

} // namespace Core
