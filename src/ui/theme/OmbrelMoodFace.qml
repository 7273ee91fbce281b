import QtQuick
import Ombrel

// The rating face: a face that smiles or frowns with the community rating, the percent
// in the face's colour and a one-word label. The mood eases (with a little overshoot) to
// each new percent; the face pulses slowly while shown.
Column {
    id: root

    property int percent: 0
    property real size: 74

    readonly property real target: Brand.moodTarget(percent)
    readonly property string labelKey: Brand.moodLabelKey(percent)
    readonly property color faceColor: face.color
    readonly property FacePainter painter: face
    readonly property color textColor: Theme.moodColor(target, Theme.dark)
    // The animated mood; starts at 0 and follows `target`.
    property real mood: 0
    // 0 → 1 → 0 over 2 × 2600 ms, for the pulse; counted from when the face is first shown,
    // on the shared pulse clock, while the face is shown.
    readonly property real idle: _since < 0 ? 0 : PulseClock.triangle(PulseClock.now - _since, 2600)
    property real _since: -1

    spacing: 0

    // Read as one text in the current language: "92%, Excellent".
    Accessible.role: Accessible.StaticText
    Accessible.name: Tr.t("a11y.face", { percent: percentText.text, label: labelText.text })

    Behavior on mood {
        NumberAnimation { duration: 700; easing.type: Easing.OutBack }
    }
    Component.onCompleted: {
        mood = Qt.binding(() => root.target)
        _pulse()
    }
    Component.onDestruction: PulseClock.release(root)
    onVisibleChanged: _pulse()

    function _pulse() {
        if (!visible) {
            PulseClock.release(root)
            return
        }
        PulseClock.hold(root)
        if (_since < 0)
            _since = PulseClock.now
    }

    Item {
        width: root.size
        height: root.size
        anchors.horizontalCenter: parent.horizontalCenter

        FacePainter {
            id: face
            objectName: "facePainter"
            // Room for the outer half of the rim stroke.
            readonly property real pad: Math.ceil(root.size * 0.06) + 2
            x: -pad
            y: -pad
            width: root.size + 2 * pad
            height: root.size + 2 * pad
            bleed: pad
            mood: root.mood
            lightTheme: !Theme.dark
            scale: 1 + 0.02 * Math.sin(Math.PI * root.idle)
        }
    }

    Item { width: 1; height: 8 }

    Text {
        id: percentText
        objectName: "percentText"
        Accessible.ignored: true
        anchors.horizontalCenter: parent.horizontalCenter
        text: Tr.t("mood.percent", { percent: root.percent })
        color: root.textColor
        font.pixelSize: Math.round(0.26 * root.size)
        font.weight: Font.ExtraBold
    }

    Text {
        id: labelText
        objectName: "labelText"
        Accessible.ignored: true
        anchors.horizontalCenter: parent.horizontalCenter
        text: Tr.t(root.labelKey)
        color: Theme.withAlpha(Theme.onSurface, 0.7)
        font.pixelSize: Math.round(0.15 * root.size)
        font.weight: Font.DemiBold
    }
}
