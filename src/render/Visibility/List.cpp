/*
 * Culls and ray-tests a flat set of entries. add, remove and the destructor keep the set and the
 * entries' owner pointers in step. cull fills the ListState it is handed; rayQueryVisible then
 * tests only that state's results, while rayQuery tests the whole set. Results are counted
 * references but the set holds plain pointers, so an entry has to leave the set before it dies.
 */
#include "render/Visibility/List.h"

namespace Visibility {

namespace {

// The state gets no link to the list, so one list can cull into several states.
Core::ReferencedObject* createState(Base*, Core::ReferencedObject*) { return new ListState(); }

} // namespace

void ListState::collectGroup(int, std::vector<Core::ReferencedObject*>& out) const
{
    for (const Core::RefPtr<Visible>& entry : m_results) {
        out.push_back(entry->userData());
    }
}

void ListState::clear()
{
    // Out of the array before the release, which may destroy an entry.
    std::vector<Core::RefPtr<Visible>> released;
    released.swap(m_results);
    ++m_stamp;
}

void ListState::push(Visible* entry)
{
    if (entry != nullptr) {
        m_results.emplace_back(entry);
        ++m_stamp;
    }
}

List::List() { registerCreator(State::kTypeName, &createState); }

List::~List()
{
    // Entries outlive the list: they must not tell it when they go.
    for (Visible* entry : m_entries) {
        setOwner(entry, nullptr);
    }
}

void List::add(Visible* entry)
{
    if (entry == nullptr) {
        return;
    }
    // An entry belongs to one structure: one it leaves behind would keep its address.
    if (entry->owner() != nullptr && entry->owner() != this) {
        entry->owner()->remove(entry);
    }
    setOwner(entry, this);
    m_entries.insert(entry);
}

void List::remove(Visible* entry)
{
    // An entry this list does not hold erases nothing and keeps its owner.
    if (m_entries.erase(entry) != 0) {
        setOwner(entry, nullptr);
    }
}

void List::cull(State* state)
{
    auto* list = dynamic_cast<ListState*>(state);
    if (list == nullptr) {
        return;
    }
    // Has to precede the loop: dropping a last reference destroys the entry, whose destructor
    // calls remove and would erase from m_entries during the iteration.
    list->clear();
    const Planes& planes = list->planes();
    for (Visible* entry : m_entries) {
        if (entry->intersectsVolume(planes)) {
            list->push(entry);
        }
    }
}

bool List::rayQueryVisible(State* state, const Vector4& from, const Vector4& to, Hits& hits, bool sort)
{
    const auto* list = dynamic_cast<const ListState*>(state);
    if (list == nullptr) {
        return false;
    }
    const Ray ray = makeRay(from, to);
    bool hit = false;
    for (const Core::RefPtr<Visible>& entry : list->results()) {
        // testEntry stands left of the ||, so entries after the first hit are still tested and can
        // add their own hits.
        hit = testEntry(*entry, ray, from, hits) || hit;
    }
    if (sort) {
        sortHits(hits);
    }
    return hit;
}

bool List::rayQuery(const Vector4& from, const Vector4& to, Hits& hits, bool sort)
{
    const Ray ray = makeRay(from, to);
    bool hit = false;
    for (const Visible* entry : m_entries) {
        hit = testEntry(*entry, ray, from, hits) || hit;
    }
    if (sort) {
        sortHits(hits);
    }
    return hit;
}

} // namespace Visibility
