// ombrel-cli: inspect V2Ray profiles the way the app reads them.

#include "activity/link_label.h"
#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] = R"(Usage: ombrel-cli inspect [TEXT...]

  inspect   Print how each profile is read, one JSON object per line.
            Each TEXT is one profile (a share link or a JSON configuration). Without
            TEXT, standard input is read with one profile per line (a JSON configuration
            must be written on one line); blank lines are skipped.
  help      Print this text.

Exit status: 0 on success; 1 when standard input cannot be read or the output cannot
be written (the reason is printed on standard error); 2 on a bad command.
)";

void write(FILE *stream, const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Everything on standard input, or the reason it could not be read (a directory, a closed
// descriptor): silence there would pass for an empty input.
std::optional<QByteArray> readStandardInput(QString *error) {
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, n);
        } else if (n == 0) {
            return all;
        } else if (errno != EINTR) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
    }
}

// Flushes standard output; false (with a message) when anything written was lost, such as
// on a full disk.
bool outputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const QByteArray reason = std::strerror(errno);
    write(stderr, "Cannot write standard output: " + reason + "\n");
    return false;
}

// One compact JSON value, so the object's keys can be written in a fixed, readable order.
QByteArray jsonValue(const QJsonValue &value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray inspect(const QString &text) {
    const V2rayLink link = V2rayLink::parse(text);
    const std::optional<V2rayCountry> country = V2rayCountry::detect(QString(), link.name);

    QJsonValue countryValue(QJsonValue::Null);
    if (country) {
        countryValue = QJsonObject{{u"code"_s, country->code},
                                   {u"flag"_s, country->flag()},
                                   {u"nameEn"_s, country->nameEn},
                                   {u"nameFa"_s, country->nameFa}};
    }

    const std::pair<const char *, QJsonValue> fields[] = {
        {"scheme", link.scheme},
        {"isJson", link.isJson},
        {"host", link.host},
        {"port", link.port},
        {"type", link.type},
        {"security", link.security},
        {"name", link.name},
        {"protocolLabel", link.protocolLabel()},
        {"badgeLabel", link.badgeLabel()},
        {"typeLabel", link.typeLabel()},
        {"shortEndpoint", link.shortEndpoint()},
        {"historyLabel", link.historyLabel()},
        {"isUdp", link.isUdp()},
        {"fitsInQr", V2rayLink::fitsInQr(text)},
        {"isV2rayLink", V2rayLink::isV2rayLink(text)},
        {"label", labelForUrl(text)},
        {"country", countryValue},
    };
    QByteArray line = "{";
    for (const auto &[key, value] : fields) {
        if (line.size() > 1)
            line += ',';
        line += '"';
        line += key;
        line += "\":";
        line += jsonValue(value);
    }
    line += "}\n";
    return line;
}

int usageError(const QString &message) {
    write(stderr, message.toUtf8() + "\n\n" + kUsage);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.isEmpty())
        return usageError(u"No command given."_s);
    const QString command = args.takeFirst();
    if (command == u"help" || command == u"--help" || command == u"-h") {
        write(stdout, kUsage);
        return 0;
    }
    if (command != u"inspect")
        return usageError(u"Unknown command: "_s + command);

    if (!args.isEmpty()) {
        for (const QString &text : std::as_const(args))
            write(stdout, inspect(text));
        return outputWritten() ? 0 : 1;
    }

    QString error;
    const std::optional<QByteArray> input = readStandardInput(&error);
    if (!input) {
        write(stderr, "Cannot read standard input: " + error.toLocal8Bit() + "\n");
        return 1;
    }
    for (const QString &line : QString::fromUtf8(*input).split(u'\n')) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            write(stdout, inspect(text));
    }
    return outputWritten() ? 0 : 1;
}
