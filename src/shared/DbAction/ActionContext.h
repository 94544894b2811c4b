#pragma once
#include "core/Report.h"

namespace Core {
class MT19937;
}

namespace Shared {

class DataMgr;
class NameMgr;
class NavMap;
class SeaMap;
class Translation;

// What an action acts on besides the records it names: the applying side's sea map, its
// Translation, the rule tables, the navigation map, the name manager and the side's random
// generator. The side that applies a queue (the server, a client, a test) owns the context and
// hands it to every execute; actions never reach a singleton or keep one of these. A side's own
// context may derive from it (the server's rule context).
class ActionContext {
public:
    ActionContext() = default;
    ActionContext(SeaMap* seaMap, Translation* translation, const DataMgr* rules = nullptr,
                  Core::MT19937* random = nullptr)
        : m_seaMap(seaMap), m_translation(translation), m_rules(rules), m_random(random)
    {
    }
    virtual ~ActionContext() = default;
    ActionContext(const ActionContext&) = default;
    ActionContext& operator=(const ActionContext&) = default;

    // The applying side's sea map; none on a side that indexes no map (a client without one).
    SeaMap* seaMap() const { return m_seaMap; }
    Translation* translation() const { return m_translation; }
    Core::MT19937* random() const { return m_random; }

    // The rule tables. An action that needs them on a side that has none is a fault of the
    // program: a fatal report, never a default table.
    const DataMgr& rules() const
    {
        if (m_rules == nullptr) {
            CORE_ERROR(kContextErrorCode, "Shared::ActionContext::rules", "no rule tables to apply the action with");
        }
        return *m_rules;
    }
    bool hasRules() const { return m_rules != nullptr; }

    // The navigation map of the world's sea and the name manager, fatal as the rule tables are
    // on a side that has none.
    const NavMap& navMap() const
    {
        if (m_navMap == nullptr) {
            CORE_ERROR(kContextErrorCode, "Shared::ActionContext::navMap", "no navigation map to apply the rule with");
        }
        return *m_navMap;
    }
    const NameMgr& names() const
    {
        if (m_names == nullptr) {
            CORE_ERROR(kContextErrorCode, "Shared::ActionContext::names", "no name manager to apply the rule with");
        }
        return *m_names;
    }

    void setSeaMap(SeaMap* seaMap) { m_seaMap = seaMap; }
    void setTranslation(Translation* translation) { m_translation = translation; }
    void setRules(const DataMgr* rules) { m_rules = rules; }
    void setRandom(Core::MT19937* random) { m_random = random; }
    void setNavMap(const NavMap* navMap) { m_navMap = navMap; }
    void setNames(const NameMgr* names) { m_names = names; }

    static constexpr unsigned kContextErrorCode = 10004;

private:
    SeaMap* m_seaMap = nullptr;
    Translation* m_translation = nullptr;
    const DataMgr* m_rules = nullptr;
    Core::MT19937* m_random = nullptr;
    const NavMap* m_navMap = nullptr;
    const NameMgr* m_names = nullptr;
};

} // namespace Shared
