// The status line cuts a text too long for it after a whole word.

#include <QtTest>

#include "dialogs/StatusLine.h"

using namespace orlenta;

// Checks cutAtWord on its own with measured widths, then the widget that shows a shortened text
// and keeps the full one.
class StatusLineTest : public QObject {
    Q_OBJECT

  private slots:
    void cutsAfterAWholeWord_data() {
        QTest::addColumn<QString>("text");
        // The width is measured from a text and not given in pixels, so the rows hold for whatever
        // font the system has.
        QTest::addColumn<QString>("room");  // a text just as wide as the room
        QTest::addColumn<int>("less");      // pixels less than that
        QTest::addColumn<QString>("shown");
        const QString recipe = "Rezept mit 3 Schritten angewandt: 5 Pixels korrigiert";
        QTest::newRow("fits") << recipe << recipe << 0 << recipe;
        QTest::newRow("room for three words and the dots")
            << recipe << "Rezept mit 3 Schritten angewandt…" << 0
            << "Rezept mit 3 Schritten angewandt…";
        QTest::newRow("a pixel less drops the word")
            << recipe << "Rezept mit 3 Schritten angewandt…" << 1 << "Rezept mit 3 Schritten…";
        // An empty last column means that the exact cut is left open, because it depends on the
        // font; the test then checks only its form.
        QTest::newRow("a first word too long is cut where it must")
            << "Donaudampfschifffahrtsgesellschaft fährt"
            << "Donaudampf" << 0 << "";
    }
    void cutsAfterAWholeWord() {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(int, less);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(room) - less;
        const QString cut = cutAtWord(text, metrics, width);
        // Holds for every row: the dots have to fit into the room as well.
        QVERIFY(metrics.horizontalAdvance(cut) <= width);
        if (!shown.isEmpty()) {
            QCOMPARE(cut, shown);
        } else {
            // The dots are one character, so chopped(1) leaves the part taken from the text, which
            // has to be its unchanged beginning.
            QVERIFY(cut.endsWith("…") && text.startsWith(cut.chopped(1)));
        }
    }

    void keepsTheWholeTextForTheTooltip() {
        StatusLine line;
        line.resize(120, 20);
        line.show();  // a hidden widget gets its resize events only when shown
        const QString text = "Rezept mit 3 Schritten angewandt: 5 Pixels korrigiert; 1 Zeilen";
        line.setFullText(text);
        QCOMPARE(line.fullText(), text);
        QVERIFY(line.text().endsWith("…"));
        // The added space proves that the cut lies at the end of a word: the original has to go on
        // with a space there.
        QVERIFY(text.startsWith(line.text().chopped(1) + " "));
        QCOMPARE(line.toolTip(), text);
        // With room enough the line has to return to the full text, not stay with the shortened
        // one, and the tooltip is dropped as it would only repeat it.
        line.resize(2000, 20);
        QCOMPARE(line.text(), text);
        QCOMPARE(line.toolTip(), QString());
    }
};

QTEST_MAIN(StatusLineTest)
#include "StatusLineTest.moc"
