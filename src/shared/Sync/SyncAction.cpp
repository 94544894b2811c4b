#include "shared/Sync/SyncAction.h"

#include "database/World/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/SyncSections.h"

#include <sstream>

namespace Shared {

void SyncAction::read(Translation& translation, ActionReader& in)
{
    m_mask = in.u32();
    m_bytes.clear();
    m_staged.clear();
    Core::RefPtr<Database::World> blankWorld;
    const auto stage = [&](Database::Data* record, std::size_t section, std::uint64_t begin) {
        const std::span<const std::uint8_t> body = in.stream().subspan(begin, in.offset() - begin);
        Staged staged;
        staged.record = record;
        staged.section = static_cast<std::uint8_t>(section);
        staged.begin = static_cast<std::uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        staged.end = static_cast<std::uint32_t>(m_bytes.size());
        m_staged.push_back(std::move(staged));
    };
    forEachSyncSection([&]<class Section, std::size_t I>() {
        if ((m_mask & Section::kBit) == 0 || in.failed()) {
            return;
        }
        SyncChecker checker(translation, in);
        if constexpr (Section::kListed) {
            // Every entry is at least its id.
            const auto count = checker.template count<std::int32_t>(0, 4);
            for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
                const auto id = in.s32();
                if (id <= 0 || in.failed()) {
                    continue;
                }
                auto* record = dynamic_cast<typename Section::Record*>(translation.find(static_cast<std::uint32_t>(id)));
                if (record == nullptr) {
                    // A body has no length of its own: what follows cannot be found.
                    in.refuse(ActionStreamError::UnknownRecord);
                    return;
                }
                const std::uint64_t begin = in.offset();
                Section::body(*record, checker);
                if (!in.failed()) {
                    stage(record, I, begin);
                }
            }
        } else {
            Database::World* world = readingWorld();
            if (world == nullptr) {
                if (!blankWorld) {
                    blankWorld = Core::makeRef<Database::World>();
                }
                world = blankWorld.get();
            }
            const std::uint64_t begin = in.offset();
            Section::body(*world, checker);
            if (!in.failed()) {
                stage(nullptr, I, begin);
            }
        }
    });
    const std::uint32_t end = in.u32();
    if (!in.failed() && end != kEndMarker) {
        in.refuse(ActionStreamError::Malformed);
    }
    if (blankWorld) {
        blankWorld->destroyContents();
    }
    if (in.failed()) {
        m_staged.clear();
        m_bytes.clear();
    }
}

void SyncAction::applyStaged(const Translation& translation, Database::World* world)
{
    for (const Staged& staged : m_staged) {
        ActionReader in(std::span<const std::uint8_t>(m_bytes).subspan(staged.begin, staged.end - staged.begin),
                        Serialization::ReadMode::Checked);
        SyncApplier applier(translation, in);
        withSyncSection(staged.section, [&]<class Section>() {
            if constexpr (Section::kListed) {
                Section::body(static_cast<typename Section::Record&>(*staged.record), applier);
            } else if (world != nullptr) {
                Section::body(*world, applier);
            }
        });
    }
}

void SyncAction::collectReferences(std::vector<Database::Data*>& records) const
{
    for (const Staged& staged : m_staged) {
        if (staged.record) {
            records.push_back(staged.record.get());
        }
    }
}

std::string SyncAction::describe() const
{
    std::ostringstream text;
    text << "mask " << std::hex << m_mask << std::dec << ", " << m_staged.size() << " entries";
    return text.str();
}

} // namespace Shared
