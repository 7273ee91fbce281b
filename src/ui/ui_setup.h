#pragma once

// What every host of the Ombrel QML module does before its first engine: the Basic
// controls style (the components restyle it) and the fonts.
namespace OmbrelUi {
void setUp();
}
