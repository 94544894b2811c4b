// Operations of the client that later work fills; each body does nothing until then.
#include "client/Ui/UiProxyTrekList.h"

namespace Client {

// The fleet list's free-cart page (the fleet list's rows and pages) opens it.
void UiProxyTrekList::openDepotPage() {}

} // namespace Client
