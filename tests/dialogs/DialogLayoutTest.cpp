// Every caption of every dialog whole: each label and button is at least as
// big as it asks to be and lies inside everything that holds it, at the
// dialog's starting size and at the least size it can be given, and the count
// lines have room for their longest text. CTest runs this at the scale
// factors 1 and 1.5 (QT_SCALE_FACTOR).

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "TestEnvironment.h"
#include "about/Info.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "env/Environment.h"

using namespace orlenta;

namespace {

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // Puts the longest count text there can be into the dialog; none for no count line.
    std::function<void(QDialog&)> showLongestCount;
};

template <class Dialog>
std::function<void(QDialog&)> longestCount(const QString& text) {
    return [text](QDialog& dialog) { static_cast<Dialog&>(dialog).setPreviewText(text); };
}

// Counts reach nine digits: a picture holds at most 2^28 pixels.
const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"Einstellungen", [] { return std::make_unique<TEinstellungsformular>(); },
         longestCount<TEinstellungsformular>("888888888 Zeilen würden aufgefüllt")},
        {"Pixelfehler", [] { return std::make_unique<Tpixelfehlerform>(); },
         longestCount<Tpixelfehlerform>("888888888 Pixel würden korrigiert")},
        {"Zeilenfehler", [] { return std::make_unique<TZeilenkorrekturform>(); },
         longestCount<TZeilenkorrekturform>("888888888 Zeilen würden korrigiert")},
        {"Maskendaten", [] { return std::make_unique<TMaskendaten>(); }, {}},
        {"Info, German",
         [] { return std::make_unique<TInfoDialog>(nullptr, QLocale("de_DE")); },
         {}},
        {"Info, English",
         [] { return std::make_unique<TInfoDialog>(nullptr, QLocale("en_GB")); },
         {}},
    };
    return cases;
}

// Lets every layout that waits for it do its work.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QString describe(const QWidget& control) {
    QString caption;
    if (const auto* label = qobject_cast<const QLabel*>(&control)) caption = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        caption = button->text();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(control.objectName(), caption, QString::fromLatin1(control.metaObject()->className()));
}

QString sizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// The labels and buttons of the dialog's own window (not of the file dialog it owns).
QList<QWidget*> captionedControls(const QDialog& dialog) {
    QList<QWidget*> controls;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        const bool captioned =
            qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QAbstractButton*>(widget);
        if (captioned && widget->window() == &dialog && widget->isVisibleTo(&dialog))
            controls.append(widget);
    }
    return controls;
}

void verifyCaptionsWhole(const QDialog& dialog) {
    const QList<QWidget*> controls = captionedControls(dialog);
    QVERIFY(!controls.isEmpty());
    for (const QWidget* control : controls) {
        const QSize hint = control->sizeHint();
        QVERIFY2(control->width() >= hint.width() && control->height() >= hint.height(),
                 qPrintable(QStringLiteral("%1 is %2, its hint %3 in a dialog of %4")
                                .arg(describe(*control), sizeText(control->size()), sizeText(hint),
                                     sizeText(dialog.size()))));
        // Inside each holder up to the dialog: a group box cuts off what runs past it too.
        for (const QWidget* holder = control->parentWidget(); holder != nullptr;
             holder = holder->parentWidget()) {
            const QRect place(control->mapTo(holder, QPoint(0, 0)), control->size());
            QVERIFY2(holder->rect().contains(place),
                     qPrintable(QStringLiteral("%1 at %2, %3 (%4) runs out of %5 (%6)")
                                    .arg(describe(*control))
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(sizeText(place.size()), holder->objectName(),
                                         sizeText(holder->size()))));
            if (holder == &dialog) break;
        }
    }
}

}  // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        // The info dialog shows the program file's date.
        QFile program(env::environment().executablePath());
        QVERIFY(program.open(QIODevice::WriteOnly));
        // The scale the run was started for is the one the dialogs get.
        const double scale =
            qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(qApp->devicePixelRatio(), scale);
    }

    void captionsAreWhole_data() {
        QTest::addColumn<int>("index");
        for (int index = 0; index < int(dialogCases().size()); ++index)
            QTest::newRow(dialogCases()[index].name) << index;
    }
    void captionsAreWhole() {
        QFETCH(int, index);
        const DialogCase& dialogCase = dialogCases()[index];
        const std::unique_ptr<QDialog> dialog = dialogCase.make();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        settle();
        verifyCaptionsWhole(*dialog);
        if (QTest::currentTestFailed()) return;

        // As small as the user can make it.
        dialog->resize(1, 1);
        settle();
        QCOMPARE(dialog->size(), dialog->minimumSize());
        verifyCaptionsWhole(*dialog);
        if (QTest::currentTestFailed() || !dialogCase.showLongestCount) return;

        // The longest count fits without the dialog changing size.
        const QSize least = dialog->size();
        dialogCase.showLongestCount(*dialog);
        settle();
        QCOMPARE(dialog->size(), least);
        verifyCaptionsWhole(*dialog);
    }

    // A short text in a box with a long title: the window manager gets room
    // for the whole title beside its icon and buttons.
    void messageBoxesHoldTheirTitle_data() {
        QTest::addColumn<bool>("question");
        QTest::newRow("message") << false;
        QTest::newRow("question") << true;
    }
    void messageBoxesHoldTheirTitle() {
        QFETCH(bool, question);
        const QString title = "Orlenta Ruzaruvazovizadud";
        int width = 0;
        QTimer::singleShot(0, this, [&width] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            width = box->width();
            box->close();
        });
        if (question) {
            askConfirmation(nullptr, "Ja?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        } else {
            showMessage(nullptr, QMessageBox::Critical, title, "Kurz");
        }
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QString shown = question ? QString("Bestätigen") : title;
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(shown) + 100,
                 qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
