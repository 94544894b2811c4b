#pragma once
#include "core/Factory.h"
#include "core/ReferencedObject.h"
#include "render/Visibility/Geometry.h"

namespace Visibility {

class State;
class Visible;

// A culling structure: holds culling entries (no references) and answers which of them lie in a
// view volume and which a ray hits. It is also the factory of its entries and states, by the
// interface's type name ("Visibility::State", "Visibility::AabbVisible",
// "Visibility::MeshVisible"); creators ignore their argument and hand over one reference.
// Main thread only.
class Base : public Core::ReferencedObject,
             public Core::Factory<Base, Core::ReferencedObject, Core::ReferencedObject*> {
public:
    // Null is ignored.
    virtual void add(Visible* entry) = 0;
    // Called by an entry whose transform or bounds changed.
    virtual void update(Visible* entry) = 0;
    // An entry that is not registered is no error.
    virtual void remove(Visible* entry) = 0;
    virtual void cull(State* state) = 0;
    // The ray from `from` through `to` (unbounded beyond it) against the entries of the state's
    // last cull; appends a hit record per entry hit and, with sort, sorts the whole array by
    // distance. True when a record was appended.
    virtual bool rayQueryVisible(State* state, const Vector4& from, const Vector4& to, Hits& hits, bool sort) = 0;
    // The same against every registered entry.
    virtual bool rayQuery(const Vector4& from, const Vector4& to, Hits& hits, bool sort) = 0;
    // Stores the structure (or null) as the entry's owner.
    virtual void setOwner(Visible* entry, Base* structure);

    // The ray of a query: the unit direction from `from` to `to` (zero when they are equal), w 0.
    static Ray makeRay(const Vector4& from, const Vector4& to);
    // Tests the entry and appends its hit record; true when it was hit.
    static bool testEntry(const Visible& entry, const Ray& ray, const Vector4& from, Hits& hits);
    // Ascending by distance; records of equal distance in no defined order.
    static void sortHits(Hits& hits);

protected:
    // Registers the creators of the two entry kinds; the concrete structure adds its state's.
    Base();
};

} // namespace Visibility
