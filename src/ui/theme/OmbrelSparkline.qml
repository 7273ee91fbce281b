import QtQuick
import Ombrel

// The probe history as bars: good, fair or bad in the theme's status colours. Give it
// `samples` (latencies in ms, or failed probes); an empty list takes no room.
SparklinePainter {
    width: implicitWidth
    height: implicitHeight
    goodColor: Theme.status.good
    fairColor: Theme.status.fair
    badColor: Theme.status.bad
}
