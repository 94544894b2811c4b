/*
 * Defines the constructors and destructor where Trader is a complete type.
 */
#include "database/GuildMember.h"

#include "database/Trader.h"

namespace Database {

GuildMember::GuildMember() = default;
GuildMember::GuildMember(Trader* member) : trader(member) {}
GuildMember::~GuildMember() = default;

} // namespace Database
