/*
 * Checks that Platform hands out the desktop launcher, clipboard and share target unless fakes are
 * installed, and how the desktop launcher decides whether a URL can be opened. The launcher tests
 * write small shell scripts into a temporary folder and point PATH at it through EnvGuard, so the
 * answer depends on the data row and not on the machine. Scripts have to exist, and real tools
 * have to be looked up, before PATH is narrowed. Coroutine results are collected with
 * QCoro::waitFor, which needs the application object that main creates first.
 */
#include "fake_platform.h"
#include "platform/platform.h"

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets an environment variable for one scope (unset when `value` is null).
class EnvGuard {
public:
    // Presence and old value are captured in the initialisers, before the body changes the
    // variable. Only the pointer to the name is kept, so the name must outlive the guard; the
    // callers here pass string literals.
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        // Null and empty differ: a default-constructed array removes the variable, while an empty
        // non-null one sets it to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard() {
        // A variable that was absent before is removed again, not left behind with an empty value.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void writeScript(const QString &path, const QByteArray &body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closed before anything runs it, because Linux can refuse to execute a file that is still
    // open for writing.
    f.close();
    // Without the execute bit a PATH lookup skips the script, and the row would behave as if the
    // tool were absent.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopByDefaultFakesWhileInstalled() {
        // A dynamic_cast to the wrong type gives null, so this holds only when all three objects
        // are the desktop ones.
        auto desktopEverywhere = [] {
            return dynamic_cast<DesktopUrlLauncher *>(Platform::urlLauncher()) &&
                   dynamic_cast<DesktopClipboard *>(Platform::clipboard()) &&
                   dynamic_cast<DesktopShareTarget *>(Platform::shareTarget());
        };
        QVERIFY(desktopEverywhere());
        {
            FakePlatform fake;
            QCOMPARE(Platform::urlLauncher(), fake.launcher);
            QCOMPARE(Platform::clipboard(), fake.clipboard);
            QCOMPARE(Platform::shareTarget(), fake.share);
        }
        // The fake's scope has ended, so its destruction must have put the desktop objects back.
        QVERIFY(desktopEverywhere());
    }

    void fakesRecordWhatWasAsked() {
        FakePlatform fake;
        fake.launcher->openableSchemes = {"https"};
        const QUrl tg("tg://proxy?server=1.2.3.4&port=443&secret=dd00");
        const QUrl web("https://a.example/");
        QCOMPARE(QCoro::waitFor(Platform::urlLauncher()->canLaunch(tg)), false);
        QCOMPARE(QCoro::waitFor(Platform::urlLauncher()->launch(web)), true);
        // The refused query is recorded too, and launching the web URL added no query of its own.
        QCOMPARE(fake.launcher->canLaunchCalls, QList<QUrl>{tg});
        QCOMPARE(fake.launcher->launched, QList<QUrl>{web});

        Platform::clipboard()->setText("one");
        Platform::clipboard()->setText("two");
        QCOMPARE(Platform::clipboard()->text(), QString("two"));
        QCOMPARE(fake.clipboard->writes, (QStringList{"one", "two"}));
        Platform::shareTarget()->shareText("vless://x");
        QCOMPARE(fake.share->shared, QStringList{"vless://x"});
    }

    // There is no share sheet on the desktop: shared text lands on the clipboard in use.
    void desktopShareUsesClipboard() {
        auto clip = std::make_unique<FakeClipboard>();
        // Taken before the move, since Platform owns the fake afterwards.
        FakeClipboard *fake = clip.get();
        Platform::setClipboard(std::move(clip));
        DesktopShareTarget().shareText("invite text");
        // Copied while the fake is still installed, as it must not be touched once it is replaced.
        // Resetting before the comparison also keeps a failed check, which returns at once, from
        // leaving the fake in place for later tests.
        const QStringList writes = fake->writes;
        Platform::setClipboard(nullptr);
        QCOMPARE(writes, QStringList{"invite text"});
    }

    void desktopClipboardRoundTrip() {
        DesktopClipboard c;
        // Letters outside ASCII follow the #, so a lossy text conversion would show up.
        c.setText("ss://YWVz@h:1#تست");
        QCOMPARE(c.text(), QString("ss://YWVz@h:1#تست"));
    }

    // `xdgMime` is what the stand-in xdg-mime does: "-" absent, "hang" never answers,
    // "fail" prints but exits with an error, otherwise it prints that text for the query
    // of the URL's own scheme (and nothing for any other query).
    void desktopCanLaunch_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("xdgMime");
        QTest::addColumn<bool>("xdgOpen");
        QTest::addColumn<QByteArray>("browser");
        QTest::addColumn<bool>("expected");
        const QString tg = "tg://proxy?server=1.2.3.4&port=443&secret=dd00";
        const QByteArray none;
        QTest::newRow("tg, handler registered") << tg << "telegramdesktop.desktop" << false << none << true;
        QTest::newRow("tg, no handler") << tg << "" << true << none << false;
        // xdg-open and a browser are both present here, yet a scheme that is not a web one still
        // needs a registered handler.
        QTest::newRow("tg, no xdg-mime") << tg << "-" << true << QByteArray("firefox") << false;
        QTest::newRow("tg, query fails") << tg << "fail" << false << none << false;
        QTest::newRow("tg, query hangs") << tg << "hang" << false << none << false;
        QTest::newRow("mailto, handler registered") << "mailto:a@b.example"
                                                    << "thunderbird.desktop" << false << none << true;
        QTest::newRow("no scheme") << "proxy"
                                   << "x.desktop" << true << none << false;
        // For web URLs one of xdg-open, BROWSER or a handler is enough: the next three rows offer
        // each alone, and the last offers none.
        QTest::newRow("https, xdg-open") << "https://a.example/"
                                         << "-" << true << none << true;
        QTest::newRow("http, BROWSER") << "http://a.example/"
                                       << "-" << false << QByteArray("firefox") << true;
        QTest::newRow("https, handler only") << "https://a.example/"
                                             << "firefox.desktop" << false << none << true;
        QTest::newRow("https, nothing") << "https://a.example/"
                                        << "" << false << none << false;
    }
    void desktopCanLaunch() {
        QFETCH(QString, url);
        QFETCH(QString, xdgMime);
        QFETCH(bool, xdgOpen);
        QFETCH(QByteArray, browser);
        QFETCH(bool, expected);

        // Looked up while the real PATH is in force; the script gets the full path because it
        // could not find sleep by name later.
        const QString sleep = QStandardPaths::findExecutable("sleep");
        QVERIFY(!sleep.isEmpty());
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QByteArray query = "query default x-scheme-handler/" + QUrl(url).scheme().toUtf8();
        // With exec the started process itself becomes the sleep, so stopping it leaves no child
        // behind. The other scripts use only echo, [ and exit, which the shell provides itself, so
        // they work with the narrowed PATH.
        if (xdgMime == "hang")
            writeScript(bin.filePath("xdg-mime"), "exec " + sleep.toUtf8() + " 60\n");
        else if (xdgMime == "fail")
            writeScript(bin.filePath("xdg-mime"), "echo some.desktop; exit 3\n");
        else if (xdgMime != "-")
            writeScript(bin.filePath("xdg-mime"),
                        "[ \"$1 $2 $3\" = \"" + query + "\" ] && echo '" + xdgMime.toUtf8() + "'\nexit 0\n");
        if (xdgOpen) // must never run: opening is not what is asked
            writeScript(bin.filePath("xdg-open"), "exit 1\n");

        // Only the stand-ins are on PATH, so the machine's own tools cannot answer.
        EnvGuard path("PATH", QFile::encodeName(bin.path()));
        EnvGuard env("BROWSER", browser);
        DesktopUrlLauncher launcher;
        // Ends the wait in the "hang" row long before the script's 60 seconds are over.
        launcher.setQueryTimeout(300);
        QCOMPARE(QCoro::waitFor(launcher.canLaunch(QUrl(url))), expected);
    }

    // The scheme becomes part of the xdg-mime argument, so only a whole scheme is asked about.
    void handlerForChecksTheWholeScheme_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "tg"
                               << "some.desktop";
        QTest::newRow("upper case") << "TG"
                                    << "some.desktop";
        QTest::newRow("with + . -") << "web+tg.x-y"
                                    << "some.desktop";
        // A pattern ending in $ also matches before a final newline, so this row catches a check
        // that is anchored that way.
        QTest::newRow("trailing newline") << "tg\n"
                                          << "";
        QTest::newRow("newline inside") << "tg\nx"
                                        << "";
        QTest::newRow("leading digit") << "1tg"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void handlerForChecksTheWholeScheme() {
        QFETCH(QString, scheme);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        // This script answers whatever it is asked, so an empty result means the scheme itself was
        // turned down.
        writeScript(bin.filePath("xdg-mime"), "echo some.desktop\n");
        EnvGuard path("PATH", QFile::encodeName(bin.path()));
        QCOMPARE(QCoro::waitFor(DesktopUrlLauncher::handlerFor(scheme, 3000)), expected);
    }

    void desktopLaunchRefusesUnusableUrls_data() {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("no scheme") << QUrl("proxy");
        // Strict parsing rejects the space in the host, which leaves the URL invalid instead of
        // repaired.
        QTest::newRow("invalid") << QUrl("http://exa mple.org/", QUrl::StrictMode);
    }
    void desktopLaunchRefusesUnusableUrls() {
        QFETCH(QUrl, url);
        QCOMPARE(QCoro::waitFor(DesktopUrlLauncher().launch(url)), false);
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen"); // an in-process clipboard, never the user's
    // The constructor picks the platform plugin, so the variable above must be set before it runs.
    QGuiApplication app(argc, argv);
    TestPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
