#pragma once

#include <span>

// The built-in text tables, one source file per language. Entries keep the table order;
// every language holds exactly the English keys.
namespace TranslationTables {

struct Entry {
    const char *key;
    const char *text; // UTF-8
};

std::span<const Entry> english();
std::span<const Entry> persian();
std::span<const Entry> arabic();
std::span<const Entry> urdu();
std::span<const Entry> russian();

} // namespace TranslationTables
