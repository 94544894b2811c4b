/*
 * Holds a decoration's town reference, placement and kind, which are set together and read through
 * plain accessors. One template lists the members in order for the visitor it is given.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class Town;

// A decoration placed in a town with a transform.
class DecoObject : public Record<DecoObject> {
public:
    static constexpr const char* kTypeName = "DecoObject";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Rows of four floats; row 3 the translation.
    using Transform = std::array<std::array<float, 4>, 4>;

    // Defined in the source file, which includes Town.h; here Town is only declared.
    DecoObject();
    ~DecoObject() override;

    void initialize(Town* town, const Transform& transform, std::uint8_t kind);
    void dropTown();

    Town* town() const { return m_town.get(); }
    const Transform& transform() const { return m_transform; }
    std::uint8_t decoKind() const { return m_decoKind; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_town);
        v.version(0); // the transform
        v.version(0); // its rows
        // The order of these calls is the record's layout: two versions for the matrix, then one
        // version and four floats per row, 16 floats in all.
        for (auto& row : self.m_transform) {
            v.version(0);
            v.field(row[0], row[1], row[2], row[3]);
        }
        v.field(self.m_decoKind);
    }

private:
    Core::RefPtr<Town> m_town;
    Transform m_transform = {};
    std::uint8_t m_decoKind = 0;
};

} // namespace Database
