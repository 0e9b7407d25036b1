// The built-in lists and letter-pair tables of generated data (reader/data_gen_tables.cpp, made by
// scripts/generate_data_gen_tables.py). All lists are sorted and free of duplicates.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace Vantrel::Reader {

// Given names in byte order, "Aaliyah" to "Zoie".
extern const char *const first_names[1928];
// Family names in byte order, "Abbott" to "Zuniga".
extern const char *const last_names[1000];
// Town names without blanks in case-insensitive order, "Abbott" to "Zenorsville".
extern const char *const city_names[555];
// The two-letter postal codes of the 50 US states, in byte order.
extern const char *const state_codes[50];

// Word-initial letter pairs in byte order, "aa" to "zu", and their weights (sum 45382).
extern const char *const word_start_bigrams[285];
extern const std::uint32_t word_start_weights[285];

// A letter pair and the weights of the 26 letters a to z that follow it.
struct LetterPairWeights {
    const char *pair;
    std::array<std::uint32_t, 26> weights;
};
extern const LetterPairWeights word_next_letter_table[561];
extern const LetterPairWeights word_last_letter_table[392];

using LetterWeightMap = std::map<std::string, std::array<std::uint32_t, 26>>;
// The two tables as ordered maps, built once.
const LetterWeightMap &word_next_letter_weights();
const LetterWeightMap &word_last_letter_weights();

} // namespace Vantrel::Reader
