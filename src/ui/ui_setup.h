#pragma once

// What every host of the Ombrel QML module does before its first engine: the Basic
// controls style (the components restyle it) and the fonts.
namespace OmbrelUi {
void setUp();
// The application's own window only, before it is made: Qt Quick's software renderer
// where OpenGL is itself a software rasteriser (see ui_setup.cpp).
void chooseRenderer();
} // namespace OmbrelUi
