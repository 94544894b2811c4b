#pragma once
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {

class Data;

// A record's place on the sea map: position in map units and in cells, heading, and the links
// of the proximity list it stands in. A list runs so that cellX does not increase along next
// links; the lists' anchors and ids belong to the sea map. Linking never allocates. A node
// leaves its list when it is destroyed; it is never copied (the links would be shared).
class SeaMapNode {
public:
    static constexpr std::int16_t kNotLinked = -1;

    SeaMapNode() = default;
    ~SeaMapNode();
    SeaMapNode(const SeaMapNode&) = delete;
    SeaMapNode& operator=(const SeaMapNode&) = delete;

    // Links the node directly before other, in list listId, at the other node's cell (its
    // position the cell as floats) with the other node's heading; not re-sorted.
    void linkBefore(SeaMapNode& other, std::int16_t listId);
    // Takes the node out of its list: the neighbours are joined, the links cleared.
    SeaMapNode& unlink();
    // Moves the node along its list to its place by cellX; equal cells never move it.
    void resort();

    bool isLinked() const { return m_listId != kNotLinked; }
    // Renumbers a linked node in place (the sea map's index of a convoy whose place changed).
    void renumber(std::int16_t listId)
    {
        if (isLinked() && listId != kNotLinked) {
            m_listId = listId;
        }
    }

    Data* owner() const { return m_owner; }
    void setOwner(Data* owner) { m_owner = owner; }
    float x() const { return m_x; }
    float y() const { return m_y; }
    SeaMapCell cell() const { return m_cell; }
    float heading() const { return m_heading; }
    std::int16_t listId() const { return m_listId; }
    SeaMapNode* next() const { return m_next; }
    SeaMapNode* prev() const { return m_prev; }
    std::uint8_t removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(std::uint8_t flag) { m_removeFlag = flag; }
    std::uint8_t byteA() const { return m_byteA; }
    std::uint8_t byteB() const { return m_byteB; }
    void setBytes(std::uint8_t a, std::uint8_t b)
    {
        m_byteA = a;
        m_byteB = b;
    }

    // Sets the position and the cell, without moving the node in its list.
    void setPosition(float x, float y, SeaMapCell cell)
    {
        m_x = x;
        m_y = y;
        m_cell = cell;
    }
    void setHeading(float heading) { m_heading = heading; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_x, self.m_y, self.m_cell, self.m_heading);
    }

private:
    friend class SeaMapGrid;

    // Puts the node at the cell (its position the cell as floats) and links it directly
    // before anchor in list listId.
    void placeBefore(SeaMapNode& anchor, SeaMapCell cell, std::int16_t listId, float heading);
    void insertBefore(SeaMapNode& anchor);
    void insertAfter(SeaMapNode& anchor);
    void detach();

    Data* m_owner = nullptr; // not counted
    float m_x = 0.0f;
    float m_y = 0.0f;
    SeaMapCell m_cell{0, 0};
    float m_heading = 0.0f;
    std::int16_t m_listId = kNotLinked;
    std::uint8_t m_byteA = 0;
    std::uint8_t m_byteB = 0;
    std::uint8_t m_removeFlag = 0; // the storm step removes a storm whose flag is set
    SeaMapNode* m_next = nullptr;
    SeaMapNode* m_prev = nullptr;
};

} // namespace Database
