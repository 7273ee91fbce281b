#pragma once

#include <QString>

// Bidirectional formatting characters (embeddings, overrides, isolates and marks) make a
// text draw in another order than it reads, so a submitted host "\u202Egro.elpmaxe" shows
// as "example.org". Hosts and names from a catalogue are shown without them.
bool isBidiControl(char16_t c);
QString withoutBidiControls(QString text);
