#pragma once
// The orders to cart trains: a new train, its carts and guards, where it goes and its name.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

class ActionCl2SvTrekCreate final : public SendAction<ActionCl2SvTrekCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekCreate;

    ActionCl2SvTrekCreate(Database::Trader* player, Database::Town* town, const Core::WideString& name)
        : m_player(player), m_town(town), m_name(requestText(name))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        archiveText(v, self.m_name);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    Core::WideString m_name;
};

// Carts to add to the train (a negative number removes).
class ActionCl2SvTrekChangeCarts final : public SendAction<ActionCl2SvTrekChangeCarts> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekChangeCarts;

    ActionCl2SvTrekChangeCarts(Database::Trader* player, Database::Trek* train, std::int32_t change)
        : m_player(player), m_train(train), m_change(change)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_train);
        v.field(self.m_change);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Trek> m_train;
    std::int32_t m_change;
};

// Guards hired (add) or dismissed, kGuardStep at a time.
class ActionCl2SvTrekChangeGuards final : public SendAction<ActionCl2SvTrekChangeGuards> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekChangeGuards;
    static constexpr std::int32_t kGuardStep = 4;

    ActionCl2SvTrekChangeGuards(Database::Trader* player, Database::Trek* train, bool add)
        : m_player(player), m_train(train), m_change(add ? kGuardStep : -kGuardStep)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_train);
        v.field(self.m_change);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Trek> m_train;
    std::int32_t m_change;
};

class ActionCl2SvTrekSend final : public SendAction<ActionCl2SvTrekSend> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekSend;

    ActionCl2SvTrekSend(Database::Trek* train, Database::Town* target, Database::Trader* player)
        : m_train(train), m_target(target), m_player(player)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_train);
        v.id(self.m_player);
        v.id(self.m_target);
    }

private:
    Core::RefPtr<Database::Trek> m_train;
    Core::RefPtr<Database::Town> m_target;
    Core::RefPtr<Database::Trader> m_player;
};

class ActionCl2SvTrekRename final : public SendAction<ActionCl2SvTrekRename> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekRename;

    ActionCl2SvTrekRename(Database::Trek* train, const Core::WideString& name)
        : m_train(train), m_name(requestText(name))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_train);
        archiveText(v, self.m_name);
    }

private:
    Core::RefPtr<Database::Trek> m_train;
    Core::WideString m_name;
};

} // namespace Client
