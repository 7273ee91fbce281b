#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rotating loader's arc: a sweep-gradient stroke from transparent peach to lime with
// a lime dot in the centre. The item only paints; the turning is a transform applied by
// OmbrelLoader, so the arc is painted once per size.
class ArcPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ArcPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// The rating face. Inputs are the animated mood (0 … 1, clamped) and whether the light
// theme's lime applies; the colour follows from them, and the face repaints only when the
// mood or the colour changes.
class FacePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal mood READ mood WRITE setMood NOTIFY moodChanged)
    Q_PROPERTY(bool lightTheme READ lightTheme WRITE setLightTheme NOTIFY lightThemeChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    // Room around the face for the half of the rim stroke that lies outside it.
    Q_PROPERTY(qreal bleed READ bleed WRITE setBleed NOTIFY bleedChanged)
public:
    explicit FacePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    qreal mood() const { return m_mood; }
    void setMood(qreal mood);
    bool lightTheme() const { return m_light; }
    void setLightTheme(bool light);
    QColor color() const { return m_color; }
    qreal bleed() const { return m_bleed; }
    void setBleed(qreal bleed);

    // Smile -1 … 1 for a mood, and which optional features a face of that mood shows.
    static qreal smileFor(qreal mood);
    Q_INVOKABLE static bool showsCheeks(qreal mood) { return smileFor(mood) > 0.15; }
    Q_INVOKABLE static bool showsArcEyes(qreal mood) { return smileFor(mood) > 0.7; }
    Q_INVOKABLE static bool showsBrows(qreal mood) { return smileFor(mood) < 0.55; }

Q_SIGNALS:
    void moodChanged();
    void lightThemeChanged();
    void colorChanged();
    void bleedChanged();

private:
    void refreshColor();

    qreal m_mood = 0;
    bool m_light = false;
    QColor m_color;
    qreal m_bleed = 0;
};

// Bars of a probe history, oldest on the left. A sample is a latency in milliseconds, a
// negative number, null or undefined for a failed probe, or a map with "latencyMs" (null
// for a failed probe). An empty list has no size.
class SparklinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList samples READ samples WRITE setSamples NOTIFY samplesChanged)
    Q_PROPERTY(qreal barHeight READ barHeight WRITE setBarHeight NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal barWidth READ barWidth WRITE setBarWidth NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal gap READ gap WRITE setGap NOTIFY geometryInputsChanged)
    Q_PROPERTY(QColor goodColor READ goodColor WRITE setGoodColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor fairColor READ fairColor WRITE setFairColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor badColor READ badColor WRITE setBadColor NOTIFY colorsChanged)
    Q_PROPERTY(int count READ count NOTIFY samplesChanged)
    // How many bars of each grade, for the strip's spoken text.
    Q_PROPERTY(int goodCount READ goodCount NOTIFY samplesChanged)
    Q_PROPERTY(int fairCount READ fairCount NOTIFY samplesChanged)
    Q_PROPERTY(int badCount READ badCount NOTIFY samplesChanged)
public:
    enum class Grade { Good, Fair, Bad };
    Q_ENUM(Grade)

    explicit SparklinePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // Height of a bar as a share of the strip, and its grade; no latency means failed.
    static qreal heightFactor(std::optional<int> latencyMs);
    static Grade grade(std::optional<int> latencyMs);
    static std::optional<int> latencyOf(const QVariant &sample);

    QVariantList samples() const { return m_samples; }
    void setSamples(const QVariantList &samples);
    qreal barHeight() const { return m_barHeight; }
    void setBarHeight(qreal h);
    qreal barWidth() const { return m_barWidth; }
    void setBarWidth(qreal w);
    qreal gap() const { return m_gap; }
    void setGap(qreal g);
    QColor goodColor() const { return m_good; }
    void setGoodColor(const QColor &c);
    QColor fairColor() const { return m_fair; }
    void setFairColor(const QColor &c);
    QColor badColor() const { return m_bad; }
    void setBadColor(const QColor &c);
    int count() const { return int(m_latencies.size()); }
    int goodCount() const { return countOf(Grade::Good); }
    int fairCount() const { return countOf(Grade::Fair); }
    int badCount() const { return countOf(Grade::Bad); }
    int countOf(Grade g) const;

    // Bar i in item coordinates, and its paint colour (90 % opacity).
    Q_INVOKABLE QRectF barRect(int i) const;
    Q_INVOKABLE QColor barColor(int i) const;

Q_SIGNALS:
    void samplesChanged();
    void geometryInputsChanged();
    void colorsChanged();

private:
    void updateImplicitSize();

    QVariantList m_samples;
    QList<std::optional<int>> m_latencies;
    qreal m_barHeight = 22;
    qreal m_barWidth = 3;
    qreal m_gap = 2;
    QColor m_good;
    QColor m_fair;
    QColor m_bad;
};

// The Xray tab's glyph: one filled polygon scaled to the item, in one colour.
class XrayGlyphPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit XrayGlyphPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The corners in item coordinates.
    Q_INVOKABLE QVariantList corners() const;
    static QPolygonF polygon(qreal width, qreal height);

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color = Qt::black;
};
