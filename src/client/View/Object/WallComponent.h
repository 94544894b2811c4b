#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "platform/kit/Matrix4.h"
#include "render/VectorParameter.h"

namespace Client {

class ClientData;

// One piece of a town wall: which wall and where along it, the transforms of its two ends and
// an optional parameter for every render unit (the preview's colour).
struct WallPiece {
    Core::RefPtr<Database::Town> town;
    std::uint8_t section = 0;
    std::uint16_t index = 0;
    kit::Matrix4 firstEnd{};
    kit::Matrix4 secondEnd{};
    Core::RefPtr<Render::VectorParameter> parameter;
    std::uint32_t tag = 0;
};

// The logic of a wall piece: bends its mesh to span from its first end to its second.
class WallComponent : public LogicInterface {
public:
    WallComponent(const WallPiece& piece, ClientData* client);
    ~WallComponent() override;

    std::int32_t logicType() const override { return kWall; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    const WallPiece& piece() const { return m_piece; }
    // True once the bones span the piece from its first end to its second.
    bool isSetUp() const { return m_setUp; }
    // The transforms are the kit's row-vector matrices. Placing sets the owner to the first end
    // and bends the bone "joint2" to the second end seen from the first ("joint1": the identity).
    // Moves the piece to new ends (a preview piece reused); the registry places it again.
    void setEnds(std::uint8_t section, std::uint16_t index, const kit::Matrix4& firstEnd, const kit::Matrix4& secondEnd)
    {
        m_piece.section = section;
        m_piece.index = index;
        m_piece.firstEnd = firstEnd;
        m_piece.secondEnd = secondEnd;
    }

private:
    WallPiece m_piece;
    bool m_setUp = false;
};

} // namespace Client
