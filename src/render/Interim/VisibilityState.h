#pragma once
// Stand-in for the per-view culling state until the culling structures are built: it holds the
// owners found by the last cull in one result group and the two matrices it was given, and logs
// the matrix calls.
#include "core/ReferencedObject.h"
#include "platform/kit/Matrix4.h"

#include <cstdint>
#include <vector>

namespace Visibility {

class State : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Visibility::State";

    // The owner is not counted.
    explicit State(Core::ReferencedObject* owner) : m_owner(owner) {}

    // One group: everything a cull finds lands in it.
    virtual std::uint32_t groupCount() const { return 1; }
    // None past the groups.
    virtual std::uint32_t resultCount(std::uint32_t group) const;
    // Appends the group's owners in the order they were found.
    virtual void appendResults(std::uint32_t group, std::vector<Core::ReferencedObject*>& list) const;
    // Each stores its matrix and marks the state changed.
    virtual void setMatrixA(const kit::Matrix4& matrix);
    virtual void setMatrixB(const kit::Matrix4& matrix);

    // The list's cull replaces the results with the owners it found.
    void setResults(std::vector<Core::ReferencedObject*> owners) { m_results = std::move(owners); }
    Core::ReferencedObject* owner() const { return m_owner; }
    const kit::Matrix4& matrixA() const { return m_matrixA; }
    const kit::Matrix4& matrixB() const { return m_matrixB; }
    bool isChanged() const { return m_changed; }

private:
    Core::ReferencedObject* m_owner;
    std::vector<Core::ReferencedObject*> m_results;
    kit::Matrix4 m_matrixA{};
    kit::Matrix4 m_matrixB{};
    bool m_changed = false;
};

} // namespace Visibility
