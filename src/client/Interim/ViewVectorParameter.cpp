// Stand-in for the views moving a context parameter from its start value toward its target while
// its end time lies ahead (the views set them): until the views exist, the value stays.
#include "client/View/ViewVectorParameter.h"

namespace Client {

void ViewVectorParameter::onFrameBegin(const Core::Message&) {}

} // namespace Client
