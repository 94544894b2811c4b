#pragma once
#include <cstdint>
#include <vector>

namespace Database {

// A town's upgrade projects: a value and a list of project entries. The change word (0xFFFF,
// everything, at construction) is the synchronisation's and is not saved: 0x1 the value, 0x2
// the list, 0x4 byteA, 0x8 byteB, 16 << i entry i (entries past the twelfth have no bit of their
// own).
struct TownUpgradeList {
    static constexpr std::uint16_t kValueChanged = 0x1;
    static constexpr std::uint16_t kListChanged = 0x2;
    static constexpr std::uint16_t kByteAChanged = 0x4;
    static constexpr std::uint16_t kByteBChanged = 0x8;

    struct Entry {
        std::uint32_t type = 0;
        float value = 0.0f;
        float donate = 0.0f;
        std::uint32_t price = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.type, self.value, self.donate, self.price);
        }

        bool operator==(const Entry&) const = default;
    };

    static constexpr std::uint16_t entryBit(std::size_t i) { return i < 12 ? static_cast<std::uint16_t>(16u << i) : 0; }

    // A non-zero amount is added to the value.
    void addValue(std::uint32_t amount);
    // Appends a zeroed entry; its index.
    std::size_t add();
    // The last entry takes the place of entry i.
    void remove(std::size_t i);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.byteA, self.byteB, self.byteC, self.entries);
    }

    std::uint16_t changeWord = 0xFFFF;
    std::uint32_t value = 0;
    std::uint8_t byteA = 0;
    std::uint8_t byteB = 2;
    std::uint8_t byteC = 0;
    std::vector<Entry> entries;
};

} // namespace Database
