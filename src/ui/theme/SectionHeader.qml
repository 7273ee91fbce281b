import QtQuick
import Ombrel

// A section title at the start of the line with 12 below.
OmbrelText {
    textStyle: "titleMedium"
    bottomPadding: 12
    horizontalAlignment: Text.AlignLeft
}
