import QtQuick
import QtTest
import Ombrel

TestCase {
    id: testCase
    name: "BrandWidgets"
    width: 420
    height: 400
    when: windowShown
    visible: true

    Component { id: faceComponent; OmbrelMoodFace {} }
    Component { id: sparkComponent; OmbrelSparkline {} }
    Component { id: glyphComponent; XrayGlyph {} }

    function init() {
        LocaleController.setLocale("en")
        ThemeController.setTheme("Dark")
    }

    function cleanupTestCase() { ThemeController.setTheme("System") }

    function test_moodLabel_data() {
        return [
            { tag: "120", percent: 120, key: "mood.veryHappy", text: "Excellent" },
            { tag: "90", percent: 90, key: "mood.veryHappy", text: "Excellent" },
            { tag: "89", percent: 89, key: "mood.happy", text: "Good" },
            { tag: "65", percent: 65, key: "mood.happy", text: "Good" },
            { tag: "64", percent: 64, key: "mood.neutral", text: "Fair" },
            { tag: "40", percent: 40, key: "mood.neutral", text: "Fair" },
            { tag: "39", percent: 39, key: "mood.sad", text: "Weak" },
            { tag: "15", percent: 15, key: "mood.sad", text: "Weak" },
            { tag: "14", percent: 14, key: "mood.verySad", text: "Poor" },
            { tag: "-5", percent: -5, key: "mood.verySad", text: "Poor" }
        ]
    }
    function test_moodLabel(data) {
        compare(Brand.moodLabelKey(data.percent), data.key)
        const face = createTemporaryObject(faceComponent, testCase, { percent: data.percent })
        compare(findChild(face, "labelText").text, data.text)
        compare(findChild(face, "percentText").text, data.percent + "%")
    }

    // The face settles on the clamped percent; its colour and features follow the mood.
    function test_faceSettles_data() {
        return [
            { tag: "0 red frown", percent: 0, theme: "Dark", mood: 0, colour: "#ff6b6b",
              cheeks: false, arcEyes: false, brows: true },
            { tag: "50 peach, straight mouth", percent: 50, theme: "Dark", mood: 0.5, colour: "#ffb38a",
              cheeks: false, arcEyes: false, brows: true },
            { tag: "100 lime smile", percent: 100, theme: "Dark", mood: 1, colour: "#dfff6d",
              cheeks: true, arcEyes: true, brows: false },
            { tag: "100 light lime", percent: 100, theme: "Light", mood: 1, colour: "#5e7e1c",
              cheeks: true, arcEyes: true, brows: false },
            { tag: "120 draws 100", percent: 120, theme: "Dark", mood: 1, colour: "#dfff6d",
              cheeks: true, arcEyes: true, brows: false },
            { tag: "75 blend", percent: 75, theme: "Dark", mood: 0.75, colour: "#efd97c",
              cheeks: true, arcEyes: false, brows: true }
        ]
    }
    function test_faceSettles(data) {
        ThemeController.setTheme(data.theme)
        const face = createTemporaryObject(faceComponent, testCase, { percent: data.percent })
        tryCompare(face, "mood", data.mood)
        verify(Qt.colorEqual(face.faceColor, data.colour), face.faceColor + " != " + data.colour)
        verify(Qt.colorEqual(face.textColor, data.colour), face.textColor + " != " + data.colour)
        compare(face.painter.showsCheeks(face.mood), data.cheeks)
        compare(face.painter.showsArcEyes(face.mood), data.arcEyes)
        compare(face.painter.showsBrows(face.mood), data.brows)
    }

    function test_faceFollowsPercentChanges() {
        const face = createTemporaryObject(faceComponent, testCase, { percent: 100 })
        tryCompare(face, "mood", 1)
        face.percent = 30
        // The label and text colour change at once; the face eases to the new mood.
        compare(face.labelKey, "mood.sad")
        verify(face.mood > 0.3)
        tryCompare(face, "mood", 0.3)
        verify(Qt.colorEqual(face.faceColor, Theme.moodColor(0.3)))
    }

    function test_pulseTriangle_data() {
        return [
            { tag: "start", t: 0, v: 0 },
            { tag: "before start", t: -100, v: 0 },
            { tag: "half way up", t: 1300, v: 0.5 },
            { tag: "top", t: 2600, v: 1 },
            { tag: "half way down", t: 3900, v: 0.5 },
            { tag: "next round", t: 5200 + 650, v: 0.25 }
        ]
    }
    function test_pulseTriangle(data) {
        fuzzyCompare(PulseClock.triangle(data.t, 2600), data.v, 1e-9)
    }

    // The pulse starts at rest, moves while the face is shown, and the shared clock stops
    // once no face is shown.
    function test_pulseRunsOnlyWhileShown() {
        tryCompare(PulseClock, "running", false)
        const face = createTemporaryObject(faceComponent, testCase, { percent: 50 })
        compare(face.idle, 0)
        compare(PulseClock.running, true)
        tryVerify(() => face.idle > 0.01, 2000)
        const scale = findChild(face, "facePainter").scale
        verify(scale > 1 && scale <= 1.02, scale)
        face.visible = false
        compare(PulseClock.running, false)
        face.visible = true
        compare(PulseClock.running, true)
        face.destroy()
        tryCompare(PulseClock, "running", false)
    }

    function test_sparklineBar_data() {
        return [
            { tag: "fast", samples: [80], factor: 1, grade: "good" },
            { tag: "250 ms", samples: [250], factor: 1, grade: "good" },
            { tag: "575 ms half", samples: [575], factor: 0.5, grade: "fair" },
            { tag: "738 ms quarter", samples: [738], factor: 0.25, grade: "fair" },
            { tag: "900 ms", samples: [900], factor: 0.25, grade: "fair" },
            { tag: "901 ms", samples: [901], factor: 0.25, grade: "bad" },
            { tag: "failed", samples: [-1], factor: 0.18, grade: "bad" },
            { tag: "null", samples: [null], factor: 0.18, grade: "bad" },
            { tag: "sample record", samples: [{ latencyMs: 300 }], factor: 1 - 50 / 650, grade: "fair" },
            { tag: "failed record", samples: [{ latencyMs: null }], factor: 0.18, grade: "bad" }
        ]
    }
    function test_sparklineBar(data) {
        ThemeController.setTheme("Light")
        const s = createTemporaryObject(sparkComponent, testCase, { samples: data.samples })
        compare(s.width, 5)
        compare(s.height, 22)
        const r = s.barRect(0)
        compare(r.x, 0)
        compare(r.width, 3)
        fuzzyCompare(r.height, data.factor * 22, 1e-9)
        fuzzyCompare(r.y + r.height, 22, 1e-9)
        const expected = Theme.withAlpha(Theme.status[data.grade], 0.9)
        verify(Qt.colorEqual(s.barColor(0), expected), s.barColor(0) + " != " + expected)
    }

    function test_sparklineSize_data() {
        const many = []
        for (let i = 0; i < 24; ++i)
            many.push(i % 3 ? 100 : -1)
        return [
            { tag: "empty", samples: [], width: 0, height: 0 },
            { tag: "one failed", samples: [-1], width: 5, height: 22 },
            { tag: "24 samples", samples: many, width: 120, height: 22 }
        ]
    }
    function test_sparklineSize(data) {
        const s = createTemporaryObject(sparkComponent, testCase, { samples: data.samples })
        compare(s.width, data.width)
        compare(s.height, data.height)
        for (let i = 0; i < data.samples.length; ++i)
            compare(s.barRect(i).x, i * 5)
    }

    function test_sparklineFollowsTheme() {
        const s = createTemporaryObject(sparkComponent, testCase, { samples: [100] })
        verify(Qt.colorEqual(s.goodColor, "#dfff6d"))
        ThemeController.setTheme("Light")
        verify(Qt.colorEqual(s.goodColor, "#5e7e1c"))
    }

    // What a screen reader says for a face and a sparkline, in the language shown, and
    // again after the value or the language changes.
    function test_spokenValues_data() {
        return [
            { tag: "en", locale: "en", face: "92%, Excellent", spark: "Recent tries: 4; 1 fast, 1 slow, 2 failed or very slow",
              face2: "30%, Weak", spark2: "Recent tries: 1; 0 fast, 0 slow, 1 failed or very slow" },
            { tag: "fa", locale: "fa", face: "۹۲٪، عالی", spark: "۴ تلاش آخر: ۱ سریع، ۱ کند، ۲ ناموفق یا بسیار کند",
              face2: "۳۰٪، ضعیف", spark2: "۱ تلاش آخر: ۰ سریع، ۰ کند، ۱ ناموفق یا بسیار کند" }
        ]
    }
    function test_spokenValues(data) {
        LocaleController.setLocale(data.locale)
        const face = createTemporaryObject(faceComponent, testCase, { percent: 92 })
        const spark = createTemporaryObject(sparkComponent, testCase, { samples: [80, 575, null, 1200] })
        compare(face.Accessible.name, data.face)
        compare(spark.Accessible.name, data.spark)
        compare(spark.Accessible.ignored, false)
        face.percent = 30
        spark.samples = [null]
        compare(face.Accessible.name, data.face2)
        compare(spark.Accessible.name, data.spark2)
        spark.samples = []
        compare(spark.Accessible.ignored, true)
        LocaleController.setLocale(data.locale === "en" ? "fa" : "en")
        face.percent = 92
        verify(face.Accessible.name !== data.face, face.Accessible.name)
    }

    function test_xrayGlyphCorners_data() {
        return [
            { tag: "24", size: 24, w: 24, h: 24 },
            { tag: "48", size: 48, w: 48, h: 48 },
            { tag: "stretched 48 x 96", size: 24, w: 48, h: 96 }
        ]
    }
    function test_xrayGlyphCorners(data) {
        const g = createTemporaryObject(glyphComponent, testCase, { size: data.size })
        g.width = data.w
        g.height = data.h
        const percent = [[0, 3.3], [28.3, 3.3], [28.3, 41.0], [69.7, 3.3],
                         [100, 3.3], [11.4, 96.6], [11.4, 13.4], [0, 13.4]]
        const corners = g.corners()
        compare(corners.length, 8)
        for (let i = 0; i < 8; ++i) {
            fuzzyCompare(corners[i].x, percent[i][0] / 100 * data.w, 1e-9)
            fuzzyCompare(corners[i].y, percent[i][1] / 100 * data.h, 1e-9)
        }
    }
}
