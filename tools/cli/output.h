#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstdio>
#include <utility>

// How the commands write: JSON lines with keys in a fixed order, aligned columns, and
// colour only for a terminal.
namespace cli {

using Fields = QList<std::pair<QByteArray, QJsonValue>>;

void write(FILE *stream, const QByteArray &bytes);
// From now on nothing more is written: the command was cut short (Ctrl+C), and what its
// cancelled work still reports as it ends must not reach the terminal.
void stopWriting();
// A progress or warning line on standard error.
void progress(const QString &text);
// Flushes standard output; false (with a message) when anything written was lost.
bool outputWritten();

// One JSON object on one line, keys in the given order.
QByteArray jsonLine(const Fields &fields);
// The fields `inspect` prints for one profile text.
Fields linkFields(const QString &text);

// Standard output is a terminal (and NO_COLOR is not set).
bool colourOutput();
// `text` in the colour of a latency: green when fast, yellow, red when slow or missing.
QString latencyColoured(const QString &text, std::optional<int> latencyMs);

// Rows of cells printed with each column padded to its widest cell.
class Table {
public:
    explicit Table(QStringList header) { m_rows.append(std::move(header)); }
    void add(QStringList row) { m_rows.append(std::move(row)); }
    QByteArray text() const;

private:
    QList<QStringList> m_rows;
};

} // namespace cli
