/*
 * Turns results into bytes and sends them to the standard streams. Everything printed passes
 * through write, which a single process-wide flag can shut for good, so late reports from
 * cancelled work are dropped. Commands build a line with jsonLine or a whole Table first, write
 * it, and finally call outputWritten, because only a flush shows whether buffered output really
 * arrived. Colour is added to cells before the table is laid out, so widths are measured without
 * the escapes.
 */
#include "output.h"

#include "activity/link_label.h"
#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

namespace {
// Set once by stopWriting and never cleared.
bool g_stopped = false;
} // namespace

void write(FILE *stream, const QByteArray &bytes) {
    if (!g_stopped)
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void stopWriting() {
    // What was accepted before the stop is still delivered; only later writes are dropped.
    std::fflush(stdout);
    std::fflush(stderr);
    g_stopped = true;
}

void progress(const QString &text) {
    write(stderr, text.toUtf8() + '\n');
    std::fflush(stderr);
}

bool outputWritten() {
    // The flush reveals an error in data still buffered; ferror remembers one from an earlier
    // write.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const QByteArray reason = std::strerror(errno);
    write(stderr, "Cannot write standard output: " + reason + "\n");
    return false;
}

namespace {

QByteArray jsonValue(const QJsonValue &value) {
    // A QJsonDocument holds only an array or object at its top, so a single value is wrapped and
    // the brackets cut off: ["a"] becomes "a".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Visible width: colour escapes take no column.
int shownWidth(const QString &cell) {
    static const QRegularExpression escape(u"\x1b\\[[0-9;]*m"_s);
    return int(QString(cell).remove(escape).size());
}

} // namespace

// Assembled by hand because QJsonObject would sort the keys. Keys are written unescaped, so they
// must not contain quotes, backslashes or control characters.
QByteArray jsonLine(const Fields &fields) {
    QByteArray line = "{";
    for (const auto &[key, value] : fields) {
        if (line.size() > 1)
            line += ',';
        line += '"' + key + "\":" + jsonValue(value);
    }
    return line + "}\n";
}

Fields linkFields(const QString &text) {
    const V2rayLink link = V2rayLink::parse(text);
    const std::optional<V2rayCountry> country = V2rayCountry::detect(QString(), link.name);
    // Stays null when no country is detected, so the key is present in every line.
    QJsonValue countryValue(QJsonValue::Null);
    if (country) {
        countryValue = QJsonObject{{u"code"_s, country->code},
                                   {u"flag"_s, country->flag()},
                                   {u"nameEn"_s, country->nameEn},
                                   {u"nameFa"_s, country->nameFa}};
    }
    return {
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
}

bool colourOutput() {
    // Decided once per process. An empty NO_COLOR counts as unset.
    static const bool on = ::isatty(STDOUT_FILENO) == 1 && qEnvironmentVariableIsEmpty("NO_COLOR");
    return on;
}

QString latencyColoured(const QString &text, std::optional<int> latencyMs) {
    if (!colourOutput())
        return text;
    // 300 ms is still green, 301 to 800 yellow, 801 and above red.
    const char *code = !latencyMs ? "31" : *latencyMs <= 300 ? "32" : *latencyMs <= 800 ? "33" : "31";
    return u"\x1b["_s + QLatin1StringView(code) + u"m"_s + text + u"\x1b[0m"_s;
}

QByteArray Table::text() const {
    QList<int> widths;
    for (const QStringList &row : m_rows) {
        for (int i = 0; i < row.size(); ++i) {
            // Rows may differ in length; a longer one adds columns as it is met.
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], shownWidth(row.at(i)));
        }
    }
    QString out;
    for (const QStringList &row : m_rows) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            line += row.at(i);
            // The last cell gets no padding, so lines have no trailing spaces. In a column 5 wide,
            // "ab" is followed by 3 + 2 = 5 spaces.
            if (i + 1 < row.size())
                line += QString(widths.at(i) - shownWidth(row.at(i)) + 2, u' ');
        }
        out += line + u'\n';
    }
    return out.toUtf8();
}

} // namespace cli
