#pragma once

#include <QObject>
#include <QString>

#include <exception>

// One registration in progress. Callers that need a token while it runs wait for `done`
// and take its outcome instead of registering again: a service that keeps one token per
// device would refuse every token but the newest.
class TokenFlight : public QObject {
    Q_OBJECT
public:
    QString token;
    std::exception_ptr error;

Q_SIGNALS:
    void done();
};
