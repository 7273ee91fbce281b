#include <QtQuickTest>
QUICK_TEST_MAIN(ombrel_ui)
