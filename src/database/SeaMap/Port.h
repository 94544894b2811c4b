/*
 * Holds a port site's cell, goods, amounts and size as a record with a versioned body. initialize
 * fills it and puts it at the lowest level, and setLevel then moves the size and the real-valued
 * size together. The amounts are open to callers through writable references, while the world and
 * the linked record are held by counted references.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "database/Record.h"
#include "database/SeaMap/SeaMapCell.h"

#include <array>
#include <cstdint>

namespace Database {

class World;

// A port site on the sea map, made from one of the rule tables' port
// definitions; its size 1..5 goes with a real-valued size.
class Port : public Record<Port> {
public:
    static constexpr const char* kTypeName = "Port";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint8_t kMinimumSize = 1;
    static constexpr std::uint8_t kMaximumSize = 5;
    static constexpr float kMinimumLevel = 1.0f;
    // A double, so setLevel compares in double; 5.9 has no exact float, and the stored level is
    // the nearest one.
    static constexpr double kMaximumLevel = 5.9;

    using GoodPair = std::array<std::uint8_t, 2>; // good indices

    Port();
    // Defined in the source file, where World is a complete type.
    ~Port() override;

    // Sets amounts, pair B and visit to zero and the size to 1, so a setLevel call has to come
    // afterwards to last.
    void initialize(World* world, std::uint8_t definitionIndex, std::uint8_t group, const GoodPair& goodsA,
                    const GoodPair& goodsB, SeaMapCell cell, std::uint16_t valueA);
    // Clamped to 1.0..5.9; the size is the level's whole part.
    void setLevel(float value);

    World* world() const { return m_world.get(); }
    Dataset* linked() const { return m_linked.get(); }
    void setLinked(Dataset* record) { m_linked = record; }
    SeaMapCell cell() const { return m_cell; }
    std::uint16_t valueA() const { return m_valueA; }
    std::uint8_t definitionIndex() const { return m_definitionIndex; }
    std::uint8_t group() const { return m_group; }
    std::uint8_t size() const { return m_size; }
    const GoodPair& goodsA() const { return m_goodsA; }
    const GoodPair& goodsB() const { return m_goodsB; }
    std::array<std::uint32_t, 2>& amountsA() { return m_amountsA; }
    const std::array<std::uint32_t, 2>& amountsA() const { return m_amountsA; }
    std::array<std::uint32_t, 2>& pairB() { return m_pairB; }
    const std::array<std::uint32_t, 2>& pairB() const { return m_pairB; }
    // The world step of the last visit.
    std::uint32_t visit() const { return m_visit; }
    void setVisit(std::uint32_t step) { m_visit = step; }
    float relSize() const { return m_relSize; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_world);
        // The linked record belongs to the body from version 1 on. Its place between world and
        // cell is part of the saved order, so a new field needs a version of its own.
        v.since(version, 1, self.m_linked);
        v.field(self.m_cell, self.m_valueA, self.m_definitionIndex, self.m_group, self.m_size, self.m_goodsA,
                self.m_goodsB, self.m_amountsA, self.m_pairB, self.m_visit, self.m_relSize);
    }

private:
    Core::RefPtr<World> m_world;
    Core::RefPtr<Dataset> m_linked;
    SeaMapCell m_cell;
    std::uint16_t m_valueA = 0;
    std::uint8_t m_definitionIndex = 0;
    std::uint8_t m_group = 0;
    std::uint8_t m_size = kMinimumSize;
    GoodPair m_goodsA = {};
    GoodPair m_goodsB = {};
    std::array<std::uint32_t, 2> m_amountsA = {};
    std::array<std::uint32_t, 2> m_pairB = {};
    std::uint32_t m_visit = 0;
    // setLevel keeps m_size equal to the whole part of this value, so the two must change
    // together.
    float m_relSize = kMinimumLevel;
};

} // namespace Database
