#pragma once
#include <cstdint>
#include <span>

namespace Serialization {
class TypeLibrary;
}

namespace Database {

// Registers every record class of the game-state database with the library, in the order and
// under the names saves and peers expect.
void registerDatabaseTypes(Serialization::TypeLibrary& library);

// The registration names, in that order.
std::span<const char* const> databaseTypeNames();

} // namespace Database
