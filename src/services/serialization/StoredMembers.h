#pragma once
// The stored members of a plain structure as member pointers (see Fields.h): light enough for
// the structures every other header uses.

namespace Serialization {

// The members of a structure whose body is nothing but scalars, fixed arrays of them and other
// plain structures, in stream order. The structure names the list as its StoredMembers and its
// field list is StoredMembers::fields; a reader then knows the structure's bytes from its type.
template <auto... Pointers>
struct Members {
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field((self.*Pointers)...);
    }
};

} // namespace Serialization
