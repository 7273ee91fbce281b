#pragma once

#include "controllers/theme_palette.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ThemeController;

// The status colours of the current theme, as one object QML can bind to.
class StatusColorsObject : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor neutral READ neutral NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor good READ good NOTIFY changed)
    Q_PROPERTY(QColor bad READ bad NOTIFY changed)
    Q_PROPERTY(QColor fair READ fair NOTIFY changed)
    Q_PROPERTY(QColor onStatus READ onStatus NOTIFY changed)
public:
    using QObject::QObject;
    void set(const OmbrelStatusColors &c);
    QColor neutral() const { return m_c.neutral; }
    QColor accent() const { return m_c.accent; }
    QColor good() const { return m_c.good; }
    QColor bad() const { return m_c.bad; }
    QColor fair() const { return m_c.fair; }
    QColor onStatus() const { return m_c.onStatus; }
Q_SIGNALS:
    void changed();

private:
    OmbrelStatusColors m_c;
};

// The theme as QML sees it: the colours of the light or dark palette, chosen by the
// ThemeController's mode and, in System mode, by the desktop's light/dark preference,
// followed while the application runs.
class ThemeState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // The desktop prefers dark; derived from the lightness of the system palette's window
    // colour (colour-scheme hints do not exist before Qt 6.5). Writable for previews.
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)

    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor raisedSurface READ raisedSurface NOTIFY changed)
    Q_PROPERTY(StatusColorsObject *status READ status CONSTANT)
    // Text and icons in the brand and status colours (see OmbrelInk).
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryText READ onPrimaryText NOTIFY changed)
    Q_PROPERTY(QColor errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QColor onErrorText READ onErrorText NOTIFY changed)
    Q_PROPERTY(QColor goodText READ goodText NOTIFY changed)

    // Brand colours: lime follows the theme, the others are fixed.
    Q_PROPERTY(QColor lime READ lime NOTIFY changed)
    Q_PROPERTY(QColor peach READ peach CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor splashBackground READ splashBackground CONSTANT)
    Q_PROPERTY(QColor splashTitle READ splashTitle CONSTANT)
    Q_PROPERTY(QColor splashSecondary READ splashSecondary CONSTANT)

    // Font families; icons fall back to nothing when their fonts are missing.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString materialIcons READ materialIcons CONSTANT)
    Q_PROPERTY(QString materialIconsOutlined READ materialIconsOutlined CONSTANT)
    Q_PROPERTY(QString fontAwesome READ fontAwesome CONSTANT)
    Q_PROPERTY(bool iconFontsLoaded READ iconFontsLoaded CONSTANT)
    // Widest a column of content grows on wide windows, so lines stay readable.
    Q_PROPERTY(qreal maxContentWidth READ maxContentWidth CONSTANT)

public:
    explicit ThemeState(QObject *parent = nullptr);

    bool dark() const { return m_palette.isDark(); }
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);

    QColor primary() const { return m_palette.scheme.primary; }
    QColor onPrimary() const { return m_palette.scheme.onPrimary; }
    QColor secondary() const { return m_palette.scheme.secondary; }
    QColor onSecondary() const { return m_palette.scheme.onSecondary; }
    QColor error() const { return m_palette.scheme.error; }
    QColor onError() const { return m_palette.scheme.onError; }
    QColor surface() const { return m_palette.scheme.surface; }
    QColor onSurface() const { return m_palette.scheme.onSurface; }
    QColor outline() const { return m_palette.scheme.outline; }
    QColor background() const { return m_palette.scheme.background; }
    QColor onBackground() const { return m_palette.scheme.onBackground; }
    QColor pageBackground() const { return m_palette.pageBackground; }
    QColor secondaryText() const { return m_palette.secondaryText; }
    QColor raisedSurface() const { return m_palette.raisedSurface; }
    StatusColorsObject *status() { return &m_status; }
    QColor primaryText() const { return m_palette.ink.primary; }
    QColor onPrimaryText() const { return m_palette.ink.onPrimary; }
    QColor errorText() const { return m_palette.ink.error; }
    QColor onErrorText() const { return m_palette.ink.onError; }
    QColor goodText() const { return m_palette.ink.good; }

    QColor lime() const;
    QColor peach() const { return QColor::fromRgba(OmbrelBrand::peach); }
    QColor red() const { return QColor::fromRgba(OmbrelBrand::red); }
    QColor splashBackground() const { return QColor::fromRgba(OmbrelBrand::splashBackground); }
    QColor splashTitle() const { return QColor::fromRgba(OmbrelBrand::splashTitle); }
    QColor splashSecondary() const { return QColor::fromRgba(OmbrelBrand::splashSecondary); }

    QString fontFamily() const;
    QString materialIcons() const;
    QString materialIconsOutlined() const;
    QString fontAwesome() const;
    bool iconFontsLoaded() const;
    qreal maxContentWidth() const { return 560; }

    // The rating face's colour for x in the current theme.
    Q_INVOKABLE QColor moodColor(qreal x) const;
    // The same for an explicit theme; a binding that passes `Theme.dark` is re-evaluated
    // when the theme switches, which a call without arguments is not.
    Q_INVOKABLE static QColor moodColor(qreal x, bool dark);
    // `color` with its alpha set to `opacity`.
    Q_INVOKABLE static QColor withAlpha(const QColor &color, qreal opacity);

    // Whether a desktop palette reads as dark.
    static bool paletteIsDark();

Q_SIGNALS:
    void changed();
    void systemDarkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<ThemeController> m_controller;
    bool m_systemDark = false;
    OmbrelPalette m_palette;
    StatusColorsObject m_status;
};
