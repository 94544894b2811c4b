#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Database {

// Rows of five keys, one row per town site: the five goods each town produces.
struct RowTable {
    static constexpr std::size_t kKeysPerRow = 5;

    struct Row {
        std::array<std::uint32_t, kKeysPerRow> keys = {};

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.keys);
        }

        bool operator==(const Row&) const = default;
    };

    // Whether key is one of the keys of the row; false for a row beyond the table.
    bool findInRow(std::size_t row, std::uint32_t key) const;

    std::vector<Row> rows;
};

} // namespace Database
