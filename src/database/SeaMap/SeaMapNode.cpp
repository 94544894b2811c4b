/*
 * Keeps the doubly linked proximity lists, whose nodes link to each other directly with no list
 * object. Placing a node cuts its old links, sets its id, cell and position, and links it before
 * an anchor; sorting it by cell x is a separate call. Destroying a node joins its neighbours.
 */
#include "database/SeaMap/SeaMapNode.h"

namespace Database {

SeaMapNode::~SeaMapNode() { detach(); }

// Leaves the list id alone, so that resort can cut and relink a node without losing its list.
void SeaMapNode::detach()
{
    if (m_next != nullptr) {
        m_next->m_prev = m_prev;
    }
    if (m_prev != nullptr) {
        m_prev->m_next = m_next;
    }
    m_next = nullptr;
    m_prev = nullptr;
}

SeaMapNode& SeaMapNode::unlink()
{
    m_listId = kNotLinked;
    detach();
    return *this;
}

void SeaMapNode::insertBefore(SeaMapNode& anchor)
{
    m_prev = anchor.m_prev;
    m_next = &anchor;
    if (anchor.m_prev != nullptr) {
        anchor.m_prev->m_next = this;
    }
    anchor.m_prev = this;
}

void SeaMapNode::insertAfter(SeaMapNode& anchor)
{
    m_next = anchor.m_next;
    m_prev = &anchor;
    if (anchor.m_next != nullptr) {
        anchor.m_next->m_prev = this;
    }
    anchor.m_next = this;
}

void SeaMapNode::placeBefore(SeaMapNode& anchor, SeaMapCell cell, std::int16_t listId, float heading)
{
    // A node placed before itself would end up linked to itself.
    if (&anchor == this) {
        return;
    }
    // The links are tested besides the id, so that a node with neighbours but no id is cut out
    // too.
    if (isLinked() || m_next != nullptr || m_prev != nullptr) {
        unlink();
    }
    m_listId = listId;
    m_cell = cell;
    m_x = static_cast<float>(cell.x);
    m_y = static_cast<float>(cell.y);
    m_heading = heading;
    insertBefore(anchor);
}

void SeaMapNode::linkBefore(SeaMapNode& other, std::int16_t listId)
{
    placeBefore(other, other.m_cell, listId, other.m_heading);
}

void SeaMapNode::resort()
{
    // The list falls in x along next. With x 5 placed before 9, 7, 4, the walk passes 9 and 7,
    // stops because 5 is not below 4, and gives 9, 7, 5, 4.
    if (m_next != nullptr && m_cell.x < m_next->m_cell.x) {
        SeaMapNode* after = m_next;
        while (after->m_next != nullptr && m_cell.x < after->m_next->m_cell.x) {
            after = after->m_next;
        }
        detach();
        insertAfter(*after);
    } else if (m_prev != nullptr && m_prev->m_cell.x < m_cell.x) {
        SeaMapNode* before = m_prev;
        while (before->m_prev != nullptr && before->m_prev->m_cell.x < m_cell.x) {
            before = before->m_prev;
        }
        detach();
        insertBefore(*before);
    }
}

} // namespace Database
