#pragma once
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <string>

namespace Shared {

// One network host of the list the client asked for their games, written by the client's own
// network access into a stream for its own receive path.
class DbActionNetServer : public FieldAction<DbActionNetServer> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetServer;

    DbActionNetServer() = default;
    DbActionNetServer(std::uint32_t entryIndex, std::uint32_t entryCount, std::int32_t entryId, std::uint64_t peerId,
                      std::string text, bool flag);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_entryIndex, self.m_entryCount, self.m_entryId, self.m_peerId, self.m_text, self.m_flag);
    }

    void execute(ActionContext& context) override;

    std::uint32_t entryIndex() const { return m_entryIndex; }
    std::uint32_t entryCount() const { return m_entryCount; }
    std::int32_t entryId() const { return m_entryId; }
    std::uint64_t peerId() const { return m_peerId; }
    const std::string& text() const { return m_text; }
    bool flag() const { return m_flag; }

private:
    std::uint32_t m_entryIndex = 0; // position among the entries sent together
    std::uint32_t m_entryCount = 0;
    std::int32_t m_entryId = 0;     // the number the client gave the host when it listed it
    std::uint64_t m_peerId = 0;     // the host's sender id
    std::string m_text;             // the host's address text
    bool m_flag = false;            // the host's 16-bit value equals the client's own
};

} // namespace Shared
