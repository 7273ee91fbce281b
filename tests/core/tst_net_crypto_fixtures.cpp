// Sealed messages made outside the project (tests/core/fixtures/sealed/make_fixtures.py,
// Python's cryptography package) open in the client: the client and the local service share
// their sealing code, so only an independent sealer catches a misreading both make.
#include "client/http_connection.h"
#include "client/secure.h"
#include "client_fixture.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

QByteArray fixture(const QString &name) {
    QStringList dirs;
    if (qEnvironmentVariableIsSet("OMBREL_SOURCE_DIR"))
        dirs << qEnvironmentVariable("OMBREL_SOURCE_DIR") + QStringLiteral("/tests/core/fixtures/sealed");
    const QString here = QFileInfo(QStringLiteral(__FILE__)).path() + QStringLiteral("/fixtures/sealed");
    dirs << here << QStringLiteral("../") + here;
    for (const QString &dir : dirs) {
        QFile file(dir + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

} // namespace

class TestNetCryptoFixtures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void independentlySealedPayloadOpens() {
        const QByteArray sealed = fixture("payload.sealed").trimmed();
        const QJsonDocument expected = QJsonDocument::fromJson(fixture("payload.json"));
        QVERIFY(!sealed.isEmpty() && expected.isObject());
        const QJsonObject data{{"encrypted", QString::fromLatin1(sealed)}};
        const auto out = runTask(httpConnection::_decodeProxyPayload(data));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, QJsonValue(expected.object()));
        // Sealed for the payload path only.
        QVERIFY(!runTask(secure::decryptDomain(QString::fromLatin1(sealed))).ok());
    }

    void independentlySealedDomainFileOpens() {
        const QByteArray file = fixture("domain.txt");
        QVERIFY(file.contains("\r\n")); // published wrapped, as such files are
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) { return CannedReply::text("text/plain", file); });
        ClientFixture clientFixture(server.baseUrl());
        const auto out = runTask(httpConnection::con()->getLinks(server.baseUrl() + "static/domain.txt"));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, QString("https://mirror.example/"));
        // Sealed for the domain path only.
        QString flat = QString::fromLatin1(file);
        flat.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        QVERIFY(!runTask(secure::decryptGcm(flat)).ok());
    }
};

QTEST_GUILESS_MAIN(TestNetCryptoFixtures)
#include "tst_net_crypto_fixtures.moc"
