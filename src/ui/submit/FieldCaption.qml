import QtQuick
import Ombrel

// The caption above a form field, shared by the submit and feedback pages.
OmbrelText {
    textStyle: "titleMedium"
    topPadding: 18
    bottomPadding: 8
    horizontalAlignment: Text.AlignLeft
}
