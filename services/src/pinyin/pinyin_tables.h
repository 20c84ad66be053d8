#pragma once

// The converter's generated tables (pinyin_tables.cpp, made by services/tools/gen_pinyin.py).

#include <cstdint>

namespace tavro::services::pinyintables {

// Reading table: one syllable number per GBK cell, lead bytes 0x81-0xFE by trail bytes 0x40-0xFE,
// row-major; 0 = no reading. The rows the converter spells itself (0xA2, 0xA3, 0xA6) are all 0.
constexpr int kFirstLead = 0x81;
constexpr int kFirstTrail = 0x40;
constexpr int kRows = 126;
constexpr int kColumns = 191;
extern const std::uint16_t kReadings[kRows * kColumns];

// Syllable table: numbers 1..kSyllableCount, lower-case Latin letters, ü written v; entry 0 is
// empty.
constexpr int kSyllableSize = 8;
extern const int kSyllableCount;
extern const char kSyllables[][kSyllableSize];

} // namespace tavro::services::pinyintables
