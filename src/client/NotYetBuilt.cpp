// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
#include "client/View/Object/BuildingAnimationComponent.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Object/TownDecoComponent.h"
#include "client/View/Object/TownViewEffectComponent.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/TownObjects.h"
#include "client/View/TownView.h"
#include "components/SkeletonComponent.h"
#include "database/TownMap/DecoObject.h"

namespace Client {


} // namespace Client


namespace Client {


} // namespace Client
