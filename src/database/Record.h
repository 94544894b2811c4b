#pragma once
// The base of every record class: states the base-class part and generates the reference drop
// and collection from the class's field list. src/database/README.md says how a record class
// is written.
#include "database/Dataset.h"
#include "services/serialization/Fields.h"
#include "services/serialization/TypeInfo.h"

#include <cstdint>
#include <vector>

namespace Database {

// Derived is the record class, Base the record class it derives from (Dataset, Event or another
// record class); Base's field list is the body's base-class part.
template <class Derived, class Base = Dataset>
class Record : public Base {
public:
    using FieldOwner = Derived;
    using RecordBase = Base;

    using Base::dropReferences;
    void dropReferences(Data::Drop drop) override
    {
        Serialization::ReferenceDropper dropper(drop == Data::Drop::Everything ? Serialization::ReferenceDropper::Kept::Drop
                                                                               : Serialization::ReferenceDropper::Kept::Respect);
        Derived::fields(static_cast<Derived&>(*this), dropper, Serialization::currentVersionOf<Derived>());
    }

    void collectReferences(std::vector<Core::ReferencedObject*>& out) const override
    {
        Serialization::ReferenceCollector collector(out);
        Derived::fields(static_cast<const Derived&>(*this), collector, Serialization::currentVersionOf<Derived>());
    }

protected:
    using Base::Base;
    ~Record() override;
};

// Defined apart from the class: the class's virtual operations are then instantiated only
// where a record class's objects are made, where its referenced classes are complete.
template <class Derived, class Base>
Record<Derived, Base>::~Record() = default;

} // namespace Database
