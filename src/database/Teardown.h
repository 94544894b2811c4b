#pragma once
#include "core/ReferencedObject.h"

#include <span>

namespace Database {

// Takes apart the graph of records reachable from root: each record drops every reference it
// holds, also those its class's release keeps (the cycles break), once all of them have been
// reached, then the graph is let go. Records listed as
// outside (imports owned elsewhere) are neither entered nor changed. The caller's own
// reference to root stays; releasing it frees whatever nothing else holds.
void takeApart(Core::ReferencedObject* root, std::span<const Core::ReferencedObject* const> outside = {});

} // namespace Database
