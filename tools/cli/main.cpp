// ombrel-cli: inspect V2Ray profiles the way the app reads them.

#include "activity/link_label.h"
#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const char kUsage[] = R"(Usage: ombrel-cli inspect [TEXT...]

  inspect   Print how each profile is read, one JSON object per line.
            Each TEXT is one profile (a share link or a JSON configuration). Without
            TEXT, standard input is read with one profile per line (a JSON configuration
            must be written on one line); blank lines are skipped.
  help      Print this text.

Exit status: 0 on success, 2 on a bad command.
)";

void write(FILE *stream, const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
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
        return 0;
    }

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        write(stderr, "Cannot read standard input.\n");
        return 1;
    }
    for (const QString &line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            write(stdout, inspect(text));
    }
    return 0;
}
