/*
 * Draws four QML items with QPainter: a gradient arc around a dot, a face that follows a mood, a
 * bar chart of latencies and a fixed polygon. Every paint() works from the current item size, so
 * the shapes scale with it. Setters drop unchanged values, then store, signal and request a
 * repaint where the picture depends on the value; the chart also renews its implicit size, so that
 * layouts follow its data.
 */
#include "theme/brand_painters.h"

#include "controllers/theme_palette.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// Replaces the colour's alpha instead of multiplying it, so a translucent input does not end up
// fainter.
QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}

QPen roundPen(const QBrush &brush, qreal width) {
    QPen pen(brush, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

// ---- ArcPainter

ArcPainter::ArcPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ArcPainter::paint(QPainter *p) {
    const qreal w = std::min(width(), height());
    if (w <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    const qreal stroke = 0.085 * w;
    // The pen is centred on the circle, so half the stroke lies outside it. For w = 100 the stroke
    // is 8.5 and the diameter 89.5, which puts the outer edge at radius 49 and leaves one pixel
    // for antialiasing.
    const qreal diameter = w - stroke - 2;
    const QRectF circle(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);

    // The sweep runs clockwise from angle 0: transparent peach, peach at 70 % of the turn,
    // lime at the full turn. QConicalGradient runs counter-clockwise, so its stops are the
    // mirror image. The arc stops at 77.5 %; past its end the gradient is transparent, so
    // the rounded start cap (just before angle 0) stays invisible instead of picking up
    // the lime of the full turn.
    const QColor peach = QColor::fromRgba(OmbrelBrand::peach);
    const QColor lime = QColor::fromRgba(OmbrelBrand::limeDark);
    const QColor clear = withOpacity(peach, 0);
    // Must lie beyond the rounded end cap, which reaches about 79 % of the turn, or the cap would
    // be cut off.
    const qreal past = 0.85; // beyond the arc's end cap
    QConicalGradient sweep(c, 0);
    sweep.setColorAt(0.0, clear);
    // Two stops 0.001 apart make a hard edge; a single one would fade the colour across the gap.
    sweep.setColorAt(1 - past - 0.001, clear);
    // In mirrored terms this is position 0.15, where the blend is (0.85 - 0.7) / 0.3 = half lime.
    // The arc ends at 0.225, where a quarter of the lime has come in.
    sweep.setColorAt(1 - past, OmbrelBrand::lerpColor(peach, lime, (past - 0.7) / 0.3));
    sweep.setColorAt(0.3, peach);
    sweep.setColorAt(1.0, clear);
    p->setPen(roundPen(QBrush(sweep), stroke));
    p->setBrush(Qt::NoBrush);
    // QPainter counts angles in sixteenths of a degree and negative spans run clockwise: 0.775 *
    // 360 * 16 = 4464, or 279 degrees.
    p->drawArc(circle, 0, -qRound(0.775 * 360 * 16));

    p->setPen(Qt::NoPen);
    p->setBrush(lime);
    p->drawEllipse(c, 0.07 * w, 0.07 * w);
}

// ---- FacePainter

FacePainter::FacePainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    refreshColor();
}

qreal FacePainter::smileFor(qreal mood) {
    // Maps mood 0, 0.5 and 1 to -1, 0 and 1. The thresholds in paint() are on this scale, so s >
    // 0.7 means a mood above 0.85.
    return (std::clamp(mood, 0.0, 1.0) - 0.5) * 2;
}

void FacePainter::setMood(qreal mood) {
    // The comparison is relative, so next to an exact 0 every other value counts as a change.
    if (qFuzzyCompare(mood, m_mood))
        return;
    m_mood = mood;
    Q_EMIT moodChanged();
    refreshColor();
    // Needed even when the colour stays the same, because the mouth, brows and cheeks depend on
    // the mood too.
    update();
}

void FacePainter::setLightTheme(bool light) {
    if (light == m_light)
        return;
    m_light = light;
    Q_EMIT lightThemeChanged();
    const QColor before = m_color;
    refreshColor();
    // The theme affects nothing but the colour, so an equal colour needs no repaint.
    if (m_color != before)
        update();
}

void FacePainter::setBleed(qreal bleed) {
    if (qFuzzyCompare(bleed, m_bleed))
        return;
    m_bleed = bleed;
    Q_EMIT bleedChanged();
    update();
}

void FacePainter::refreshColor() {
    const QColor c = OmbrelBrand::moodColor(std::clamp(m_mood, 0.0, 1.0), m_light);
    if (c == m_color)
        return;
    m_color = c;
    Q_EMIT colorChanged();
}

void FacePainter::paint(QPainter *p) {
    // The bleed is taken off on both sides. It makes room for the ring, whose pen reaches 0.025 *
    // w past the disc: an item of 110 with a bleed of 5 gives w = 100 and a ring out to 52.5 of
    // the 55 available.
    const qreal w = std::min(width(), height()) - 2 * m_bleed;
    if (w <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    const qreal r = w / 2;
    const qreal cx = width() / 2;
    const qreal cy = height() / 2;
    const QPointF centre(cx, cy);
    const QColor c = m_color;
    const qreal s = smileFor(m_mood);

    QRadialGradient disc(centre, r);
    disc.setColorAt(0, withOpacity(c, 0.32));
    disc.setColorAt(1, withOpacity(c, 0.16));
    p->setPen(Qt::NoPen);
    p->setBrush(disc);
    p->drawEllipse(centre, r, r);

    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(c, 0.05 * w));
    p->drawEllipse(centre, r, r);

    if (s > 0.15) {
        p->setPen(Qt::NoPen);
        // The cheeks fade in with the smile, from an alpha of about 0.03 at the threshold to 0.22
        // at full smile.
        p->setBrush(withOpacity(c, 0.22 * s));
        p->drawEllipse(QPointF(cx - 0.46 * r, cy + 0.12 * r), 0.13 * r, 0.13 * r);
        p->drawEllipse(QPointF(cx + 0.46 * r, cy + 0.12 * r), 0.13 * r, 0.13 * r);
    }

    if (s > 0.7) {
        // Upper half circles: from the left point clockwise (on screen) over the top.
        p->setBrush(Qt::NoBrush);
        p->setPen(roundPen(c, 0.045 * w));
        for (const qreal dx : {-0.38 * r, 0.38 * r}) {
            const qreal er = 0.12 * r;
            const QRectF box(cx + dx - er, cy - 0.14 * r - er, 2 * er, 2 * er);
            p->drawArc(box, 180 * 16, -180 * 16);
        }
    } else {
        p->setPen(Qt::NoPen);
        p->setBrush(c);
        p->drawEllipse(QPointF(cx - 0.38 * r, cy - 0.18 * r), 0.1 * r, 0.1 * r);
        p->drawEllipse(QPointF(cx + 0.38 * r, cy - 0.18 * r), 0.1 * r, 0.1 * r);
    }

    if (s < 0.55) {
        // Grows from 0 at s = 0.55 to 0.248 * r at s = -1. Since y points down, the inner brow
        // ends sink by v while the outer ends rise by 0.4 * v, which gives the worried slant.
        const qreal v = std::clamp(0.55 - s, 0.0, 1.55) * 0.16 * r;
        const qreal base = cy - 0.39 * r;
        p->setBrush(Qt::NoBrush);
        p->setPen(roundPen(c, 0.04 * w));
        for (const int k : {-1, 1})
            p->drawLine(QPointF(cx + k * 0.209 * r, base + v), QPointF(cx + k * 0.513 * r, base - 0.4 * v));
    }

    QPainterPath mouth(QPointF(cx - 0.42 * r, cy + 0.42 * r));
    // The curve gets halfway to its control point, so a full smile dips 0.25 * r below the
    // corners. At s = 0 the mouth is straight, and a negative s bends it upwards into a frown.
    mouth.quadTo(QPointF(cx, cy + 0.42 * r + 0.5 * s * r), QPointF(cx + 0.42 * r, cy + 0.42 * r));
    p->setBrush(Qt::NoBrush);
    p->setPen(roundPen(c, 0.06 * w));
    p->drawPath(mouth);
}

// ---- SparklinePainter

SparklinePainter::SparklinePainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The dark theme's colours serve until the colour setters are called.
    const OmbrelStatusColors dark = OmbrelStatusColors::dark();
    m_good = dark.good;
    m_fair = dark.fair;
    m_bad = dark.bad;
    updateImplicitSize();
}

// Full height up to 250 ms, then falling linearly: 575 ms gives 1 - 325 / 650 = 0.5. The floor of
// 0.25 is reached near 738 ms. A sample without a latency gets 0.18, so it stays lower than the
// slowest measured one.
qreal SparklinePainter::heightFactor(std::optional<int> latencyMs) {
    if (!latencyMs)
        return 0.18;
    const int l = *latencyMs;
    if (l <= 250)
        return 1;
    if (l <= 900)
        return std::max(1 - (l - 250) / 650.0, 0.25);
    return 0.25;
}

// Uses the same limits of 250 and 900 ms as heightFactor(), so colour and height change together;
// keep them in step. A missing latency grades as Bad and is counted so by countOf().
SparklinePainter::Grade SparklinePainter::grade(std::optional<int> latencyMs) {
    if (!latencyMs || *latencyMs > 900)
        return Grade::Bad;
    return *latencyMs <= 250 ? Grade::Good : Grade::Fair;
}

int SparklinePainter::countOf(Grade g) const {
    return int(std::count_if(m_latencies.cbegin(), m_latencies.cend(),
                             [g](const std::optional<int> &l) { return grade(l) == g; }));
}

std::optional<int> SparklinePainter::latencyOf(const QVariant &sample) {
    QVariant v = sample;
    // A sample may be a bare number or a map with latencyMs. A missing key, null, text that is not
    // a number and a negative value all become "no latency".
    if (v.typeId() == QMetaType::QVariantMap)
        v = v.toMap().value(QStringLiteral("latencyMs"));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const int ms = v.toInt(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return ms;
}

void SparklinePainter::setSamples(const QVariantList &samples) {
    QList<std::optional<int>> latencies;
    latencies.reserve(samples.size());
    for (const QVariant &s : samples)
        latencies.append(latencyOf(s));
    m_samples = samples;
    // Samples that differ only in other fields look the same on screen, so the new list is kept
    // but no signal or repaint follows.
    if (latencies == m_latencies)
        return;
    m_latencies = std::move(latencies);
    Q_EMIT samplesChanged();
    updateImplicitSize();
    update();
}

void SparklinePainter::setBarHeight(qreal h) {
    if (qFuzzyCompare(h, m_barHeight))
        return;
    m_barHeight = h;
    Q_EMIT geometryInputsChanged();
    updateImplicitSize();
    update();
}

void SparklinePainter::setBarWidth(qreal w) {
    if (qFuzzyCompare(w, m_barWidth))
        return;
    m_barWidth = w;
    Q_EMIT geometryInputsChanged();
    updateImplicitSize();
    update();
}

void SparklinePainter::setGap(qreal g) {
    if (qFuzzyCompare(g, m_gap))
        return;
    m_gap = g;
    Q_EMIT geometryInputsChanged();
    updateImplicitSize();
    update();
}

void SparklinePainter::setGoodColor(const QColor &c) {
    if (c == m_good)
        return;
    m_good = c;
    Q_EMIT colorsChanged();
    update();
}

void SparklinePainter::setFairColor(const QColor &c) {
    if (c == m_fair)
        return;
    m_fair = c;
    Q_EMIT colorsChanged();
    update();
}

void SparklinePainter::setBadColor(const QColor &c) {
    if (c == m_bad)
        return;
    m_bad = c;
    Q_EMIT colorsChanged();
    update();
}

void SparklinePainter::updateImplicitSize() {
    const bool empty = m_latencies.isEmpty();
    // Each bar counts with its gap, the last one included: 10 bars of width 3 with gap 2 ask for
    // 50.
    setImplicitWidth(empty ? 0 : m_latencies.size() * (m_barWidth + m_gap));
    setImplicitHeight(empty ? 0 : m_barHeight);
}

QRectF SparklinePainter::barRect(int i) const {
    if (i < 0 || i >= m_latencies.size())
        return {};
    const qreal h = heightFactor(m_latencies.at(i)) * m_barHeight;
    // Since y points down, the offset stands the bars on a common base line: at a bar height of
    // 20, a factor of 0.5 gives y = 10 and a height of 10.
    return {i * (m_barWidth + m_gap), m_barHeight - h, m_barWidth, h};
}

QColor SparklinePainter::barColor(int i) const {
    if (i < 0 || i >= m_latencies.size())
        return {};
    switch (grade(m_latencies.at(i))) {
    case Grade::Good:
        return withOpacity(m_good, 0.9);
    case Grade::Fair:
        return withOpacity(m_fair, 0.9);
    case Grade::Bad:
        // Bad leaves the switch for the return below, which also ends the function for the
        // compiler.
        break;
    }
    return withOpacity(m_bad, 0.9);
}

void SparklinePainter::paint(QPainter *p) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (int i = 0; i < m_latencies.size(); ++i) {
        p->setBrush(barColor(i));
        p->drawRoundedRect(barRect(i), 1.5, 1.5);
    }
}

// ---- XrayGlyphPainter

XrayGlyphPainter::XrayGlyphPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void XrayGlyphPainter::setColor(const QColor &color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QPolygonF XrayGlyphPainter::polygon(qreal width, qreal height) {
    // Corners in percent of the item, listed in drawing order. Width and height scale separately,
    // so an item that is not square stretches the shape.
    static constexpr qreal corners[8][2] = {{0, 3.3},   {28.3, 3.3},  {28.3, 41.0}, {69.7, 3.3},
                                            {100, 3.3}, {11.4, 96.6}, {11.4, 13.4}, {0, 13.4}};
    QPolygonF poly;
    for (const auto &c : corners)
        poly << QPointF(c[0] / 100 * width, c[1] / 100 * height);
    return poly;
}

QVariantList XrayGlyphPainter::corners() const {
    QVariantList out;
    // Goes through the same polygon() as paint(), so the corners reported to QML cannot drift from
    // those drawn.
    for (const QPointF &p : polygon(width(), height()))
        out << p;
    return out;
}

void XrayGlyphPainter::paint(QPainter *p) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(m_color);
    p->drawPolygon(polygon(width(), height()));
}
