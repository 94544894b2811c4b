#pragma once
// Stand-in for a culling list until the culling structures are built: every registered visible
// passes the cull, in the order it was added. Adds and culls are logged.
#include "core/Factory.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Interim/AabbVisible.h"

#include <vector>

namespace Visibility {

class State;

// Also the factory of its states and box visibles (type names State::kTypeName and
// AabbVisible::kTypeName), each made with its owner as the argument.
class List : public Core::ReferencedObject,
             public Core::Factory<List, Core::ReferencedObject, Core::ReferencedObject*> {
public:
    List();
    ~List() override;

    // Registers the visible (counted); null is ignored.
    virtual void add(AabbVisible* visible);
    // The state's results become the owners of every registered visible.
    virtual void cull(State* state);

    const std::vector<Core::RefPtr<AabbVisible>>& visibles() const { return m_visibles; }

private:
    std::vector<Core::RefPtr<AabbVisible>> m_visibles;
};

} // namespace Visibility
