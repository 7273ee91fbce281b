#include "ui_setup.h"

#include "theme/ui_fonts.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickStyle>
#include <QQuickWindow>

namespace OmbrelUi {

namespace {

// Without a GPU device node a GL driver can only rasterise on the CPU; looking for one costs
// nothing, where asking the driver loads it.
bool gpuDevicePresent() {
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty() ||
           QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
}

// The GL driver's own name for itself, or empty where there is no GL.
QByteArray glRenderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const QByteArray name(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return name.toLower();
}

} // namespace

void setUp() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    UiFonts::load();
}

void chooseRenderer() {
    // A choice made in the environment stands; the offscreen platform has no GL anyway.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // A software GL (llvmpipe and kin) compiles every shader on the CPU before the first
    // frame and then redraws the whole window for any change, such as one face's pulse.
    // Qt Quick's software renderer starts without shaders and redraws only what changed.
    if (!gpuDevicePresent()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return;
    }
    const QByteArray gl = glRenderer();
    for (const char *soft : {"llvmpipe", "softpipe", "software rasterizer", "swrast"}) {
        if (gl.contains(soft)) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return;
        }
    }
}

} // namespace OmbrelUi
