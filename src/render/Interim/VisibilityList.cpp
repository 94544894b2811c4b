/*
 * Keeps visibles in the order added and answers a cull with the owner of each, without testing its
 * box. The constructor registers the creators through which the factory makes states and visibles.
 */
#include "render/Interim/VisibilityList.h"

#include "render/Interim/CallLog.h"
#include "render/Interim/VisibilityState.h"

namespace Visibility {

namespace {

Core::ReferencedObject* createState(List*, Core::ReferencedObject* owner) { return new State(owner); }

Core::ReferencedObject* createVisible(List*, Core::ReferencedObject* owner)
{
    auto* visible = new BasicAabbVisible();
    visible->setOwner(owner);
    return visible;
}

} // namespace

List::List()
{
    registerCreator(State::kTypeName, &createState);
    registerCreator(AabbVisible::kTypeName, &createVisible);
}

List::~List() = default;

void List::add(AabbVisible* visible)
{
    Render::Interim::logCall("Visibility::List::add");
    if (visible != nullptr) {
        m_visibles.emplace_back(visible);
    }
}

void List::cull(State* state)
{
    Render::Interim::logCall("Visibility::List::cull");
    if (state == nullptr) {
        return;
    }
    std::vector<Core::ReferencedObject*> owners;
    owners.reserve(m_visibles.size());
    for (const Core::RefPtr<AabbVisible>& visible : m_visibles) {
        // Nothing is filtered: a visible added twice yields its owner twice, and one without an
        // owner yields null.
        owners.push_back(visible->owner());
    }
    // Replaces the previous cull's results, even with an empty list.
    state->setResults(std::move(owners));
}

} // namespace Visibility
