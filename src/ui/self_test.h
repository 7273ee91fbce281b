#pragma once

class QQmlApplicationEngine;

namespace OmbrelUi {
// Loads the window, shows every route and every tab once, and reports any QML warning or
// error. Returns the process exit code (0 when everything loaded cleanly).
int runSelfTest(QQmlApplicationEngine &engine);
} // namespace OmbrelUi
