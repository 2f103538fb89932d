// SPDX-License-Identifier: GPL-3.0-or-later
// A flat table from a pair of whole numbers to a place, for the reports' groups.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace reports {

// The place of each pair of a small whole number and any whole number (a creator's slot and a
// product id, say), in one array probed
// linearly. A report looks one up for every line it sums: a node-based map costs an allocation
// for each new pair and a cache miss for each look-up, which for a short period of thousands of
// groups is most of the report's time.
class PairPlaces {
  public:
    static constexpr int kAbsent = -2;

    PairPlaces() : m_slots(kFirstSize) {}

    // The place stored for (a, b), or kAbsent.
    int find(int a, qint64 b) const {
        for (size_t i = slot_of(a, b);; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.place == kAbsent) return kAbsent;
            if (slot.a == a && slot.b == b) return slot.place;
        }
    }

    // Stores `place` for (a, b), which has none yet; `place` is not kAbsent.
    void insert(int a, qint64 b, int place) {
        if (2 * (m_used + 1) > m_slots.size()) grow();
        put(a, b, place);
        ++m_used;
    }

  private:
    struct Slot {  // 16 bytes, so a table of thousands stays in the core's own cache
        qint64 b = 0;
        int a = 0;
        int place = kAbsent;
    };
    static constexpr size_t kFirstSize = 256;  // a power of two

    size_t mask() const { return m_slots.size() - 1; }

    size_t slot_of(int a, qint64 b) const {
        // Both numbers mixed into every bit (splitmix64's finaliser), so ids that run in steps
        // spread over the table.
        std::uint64_t h = std::uint64_t(a) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(b);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 31)) & mask();
    }

    void put(int a, qint64 b, int place) {
        size_t i = slot_of(a, b);
        while (m_slots[i].place != kAbsent) i = (i + 1) & mask();
        m_slots[i] = Slot{b, a, place};
    }

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.place != kAbsent) put(slot.a, slot.b, slot.place);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

}  // namespace reports
