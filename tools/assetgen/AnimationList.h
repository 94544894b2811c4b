#pragma once
// The animation list ("ini/animationlist.xml"): per animation of the rigs its file, length in
// seconds and the distance it covers, from which the motion managers share it in slices.
#include <string>

namespace Assetgen {

std::string animationListXml();

} // namespace Assetgen
