// Server-supplied texts that reach the screen are cut on read, so a megabyte of text can no
// longer freeze the window while it is laid out.
#include "client/ads.h"
#include "client/news.h"
#include "client/update.h"

#include <QJsonObject>
#include <QtTest>

namespace {

enum class Field { NewsTitle, NewsContent, AdDescription, UpdateText, UpdateTextFa };

// The record read from a map holding `text` in `field`, and that field as read.
QString readBack(Field field, const QString &text) {
    switch (field) {
    case Field::NewsTitle:
    case Field::NewsContent: {
        QJsonObject map{{"id", 1}, {"title", "t"}, {"content", "c"}, {"inline", false}, {"link", ""}};
        map[field == Field::NewsTitle ? "title" : "content"] = text;
        const News n = News::fromJsonMap(map);
        return field == Field::NewsTitle ? n.title : n.content;
    }
    case Field::AdDescription:
        return Ads::fromJsonMap(QJsonObject{{"id", 1},
                                            {"type", "popup"},
                                            {"image", "i"},
                                            {"inline", false},
                                            {"des", text},
                                            {"link", ""}})
            .des;
    case Field::UpdateText:
    case Field::UpdateTextFa: {
        QJsonObject map{{"forceUpdate", false}, {"hasUpdate", true}, {"text", ""}, {"persiantext", ""}};
        map[field == Field::UpdateText ? "text" : "persiantext"] = text;
        const Update u = Update::fromMap(map);
        return field == Field::UpdateText ? u.text : u.persiantext;
    }
    }
    return {};
}

} // namespace

class TestNetTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void longTextsAreCutOnRead_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("news title") << int(Field::NewsTitle) << int(News::maxTitleLength);
        QTest::newRow("news content") << int(Field::NewsContent) << int(News::maxContentLength);
        QTest::newRow("promotion description") << int(Field::AdDescription) << int(Ads::maxDescriptionLength);
        QTest::newRow("update text") << int(Field::UpdateText) << int(Update::maxTextLength);
        QTest::newRow("Persian update text") << int(Field::UpdateTextFa) << int(Update::maxTextLength);
    }
    void longTextsAreCutOnRead() {
        QFETCH(int, field);
        QFETCH(int, limit);
        QVERIFY(limit < 10000);
        const Field f = Field(field);

        // At the limit: unchanged.
        const QString exact(limit, QLatin1Char('a'));
        QCOMPARE(readBack(f, exact), exact);

        // A megabyte: the limit, ending in an ellipsis.
        const QString huge = QString(1024 * 1024, QLatin1Char('b'));
        const QString cut = readBack(f, huge);
        QCOMPARE(cut.size(), limit);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(huge.startsWith(cut.chopped(1)));

        // Emoji (surrogate pairs) across the cut: never half of one.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(limit);
        const QString cutEmoji = readBack(f, emoji);
        QVERIFY(cutEmoji.size() <= limit);
        QVERIFY(cutEmoji.endsWith(QChar(0x2026)));
        const QString kept = cutEmoji.chopped(1);
        QVERIFY(kept.size() % 2 == 0);
        QVERIFY(emoji.startsWith(kept));
        QVERIFY(!kept.isEmpty() && kept.back().isLowSurrogate());
    }
};

QTEST_GUILESS_MAIN(TestNetTexts)
#include "tst_net_texts.moc"
