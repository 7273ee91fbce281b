#include "ui_setup.h"

#include "theme/ui_fonts.h"

#include <QQuickStyle>

namespace OmbrelUi {

void setUp() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    UiFonts::load();
}

} // namespace OmbrelUi
