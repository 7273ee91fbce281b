#pragma once

#include <QCoroTask>
#include <QStringList>

// The commands that reach the catalogue service or probe servers, run on the app's own
// controllers and services, headless. Each takes the arguments after its name and
// completes with the process exit status (see the usage text).
namespace cli {

enum ExitStatus { ok = 0, nothing = 1, usage = 2, serviceError = 3, keepRunning = -1 };

QCoro::Task<int> list(QStringList args);
QCoro::Task<int> best(QStringList args);
QCoro::Task<int> probe(QStringList args);
QCoro::Task<int> subscription(QStringList args);

// Opens the installation's preference store and registers what the commands use.
void setUpInstallation();
void tearDownInstallation();

} // namespace cli
