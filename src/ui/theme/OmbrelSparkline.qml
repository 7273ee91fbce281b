import QtQuick
import Ombrel

// The probe history as bars: good, fair or bad in the theme's status colours. Give it
// `samples` (latencies in ms, or failed probes); an empty list takes no room.
SparklinePainter {
    id: spark
    width: implicitWidth
    height: implicitHeight
    goodColor: Theme.status.good
    fairColor: Theme.status.fair
    badColor: Theme.status.bad

    // The bars as words in the current language: "Recent tries: 8; 6 fast, 1 slow, …".
    Accessible.role: Accessible.Chart
    Accessible.name: Tr.t("a11y.sparkline",
                          { count: spark.count, good: spark.goodCount, fair: spark.fairCount, bad: spark.badCount })
    Accessible.ignored: spark.count === 0
}
