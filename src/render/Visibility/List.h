#pragma once
#include "render/Visibility/Base.h"
#include "render/Visibility/State.h"
#include "render/Visibility/Visible.h"

#include <unordered_set>
#include <vector>

namespace Visibility {

class List;

// A list's culling state: one group, the entries that passed the last cull in test order (each
// kept alive until the next cull).
class ListState : public State {
public:
    int groupCount() const override { return 1; }
    int groupStamp(int) const override { return m_stamp; }
    Core::ReferencedObject* groupBounds(int) override { return this; }
    int groupSizeHint(int) const override { return static_cast<int>(m_results.size()); }
    void collectGroup(int group, std::vector<Core::ReferencedObject*>& out) const override;

    // Releases every result; stamp + 1.
    virtual void clear();
    // Null is ignored; stamp + 1.
    virtual void push(Visible* entry);

    const std::vector<Core::RefPtr<Visible>>& results() const { return m_results; }

private:
    std::vector<Core::RefPtr<Visible>> m_results;
    int m_stamp = 0;
};

// The flat culling structure: every registered entry is tested at every cull. Iteration follows
// the set's order, which is unspecified.
class List : public Base {
public:
    List();
    ~List() override;

    // Registering an entry twice keeps one; an entry of another structure leaves that one.
    void add(Visible* entry) override;
    // A list needs no re-binning.
    void update(Visible*) override {}
    void remove(Visible* entry) override;
    // The state must be a ListState; another state is left alone.
    void cull(State* state) override;
    bool rayQueryVisible(State* state, const Vector4& from, const Vector4& to, Hits& hits, bool sort) override;
    bool rayQuery(const Vector4& from, const Vector4& to, Hits& hits, bool sort) override;

    std::size_t size() const { return m_entries.size(); }
    bool contains(const Visible* entry) const { return m_entries.contains(const_cast<Visible*>(entry)); }

private:
    std::unordered_set<Visible*> m_entries;
};

} // namespace Visibility
