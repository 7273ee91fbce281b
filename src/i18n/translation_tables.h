#pragma once

#include <span>

// The built-in text tables, one source file per language. Entries keep the table order;
// every language holds exactly the English keys.
namespace TranslationTables {

struct Entry {
    const char *key;
    const char *text; // UTF-8
};

// A counted text in another grammatical number, for languages whose words change with the
// count (Arabic: one, two, three to ten, eleven to ninety-nine). The table's own text
// serves every count without a form here.
struct PluralEntry {
    const char *key;
    const char *category; // "zero", "one", "two", "few" or "many"
    const char *text;     // UTF-8
};

std::span<const Entry> english();
std::span<const Entry> persian();
std::span<const Entry> arabic();
std::span<const Entry> urdu();
std::span<const Entry> russian();

std::span<const PluralEntry> arabicPlurals();

} // namespace TranslationTables
