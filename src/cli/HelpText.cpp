#include "cli/HelpText.h"

#include <string_view>

#include "commands/Operation.h"

namespace orlenta::cli {

namespace {

constexpr std::string_view kBeforeOperations =
    R"(orlenta-cli: die Reparaturen des Bildverbesserers für Bilddateien

Aufruf:
  orlenta-cli OPERATION [OPTIONEN] EINGABE AUSGABE
  orlenta-cli OPERATION [OPTIONEN] EINGABE... --ausgabe ORDNER [--jobs N]
  orlenta-cli rezept REZEPT EINGABE AUSGABE
  orlenta-cli rezept REZEPT EINGABE... --ausgabe ORDNER [--jobs N]
  orlenta-cli defekte-finden --dunkel BILD [--hell BILD] [--schwelle N] LISTE
  orlenta-cli --help

Die EINGABE wird wie im Programmfenster geladen (bmp, jpg, jpeg, gif, png,
tif, tiff, ico), die OPERATION läuft wie der Menübefehl, und die AUSGABE wird
nach ihrer Endung geschrieben wie beim Speichern:
  .jpg, .jpeg   JPEG in Graustufen, Qualität 90
  .gif          GIF mit der 216-Farben-Palette
  .png          PNG mit 8 Bit je Farbe
  jede andere   Windows-Bitmap mit 24 Bit je Pixel (auch ohne Endung)

Operationen und ihre Optionen (Vorgaben in Klammern, wie in den Dialogen):
)";

constexpr std::string_view kAfterOperations =
    R"(Zahlen sind ganze Zahlen mit optionalem Vorzeichen, von -2147483648 bis
2147483647; auch negative Werte und Werte über 255 gelten wie im Dialog.
Jede Option darf einmal vorkommen, an beliebiger Stelle nach der Operation.
Nach "--" folgen nur noch Dateinamen (etwa solche, die mit "-" beginnen).

Rezepte:
  orlenta-cli rezept führt die Schritte der Datei REZEPT nacheinander aus,
  jeden wie seinen Menübefehl; das Ergebnis gleicht Bit für Bit dem der
  einzelnen Aufrufe. Ein Rezept ist eine UTF-8-Textdatei ohne BOM mit
  Unix-Zeilenenden (LF), höchstens 1 MB, Zeilen bis 4096 Bytes. Die erste
  Zeile lautet "orlenta-rezept 1", jede weitere nennt einen Schritt mit
  den Worten dieses Programms, ohne Dateien und ohne --ausgabe, etwa
      pixelfehler --mittelwert 2 --radius 3 --abweichung 40
  "#" beginnt einen Kommentar, leere Zeilen sind erlaubt. Wörter mit
  Leerzeichen oder "#" stehen in doppelten Anführungszeichen; darin steht
  \" für " und \\ für \. Relative Dateinamen bei --vorlage und --liste
  gelten vom Ordner des Rezepts aus. farbpalette ohne --seed zieht je
  Schritt einen Startwert aus der Uhrzeit, derselbe für alle Eingaben.
  Der Statustext nennt die Zahl der Schritte und deren Statustexte, etwa
  "Rezept mit 3 Schritten angewandt: 5 Pixels korrigiert; 1 Zeilen
  korrigiert"; Meldungen eines Schritts beginnen mit "Schritt N (OPERATION): ".

Defektlisten:
  Eine Defektliste ist eine Textdatei (UTF-8, LF, höchstens 32 MB, Zeilen
  bis 1024 Bytes), je Zeile ein Eintrag, gezählt ab 0 oben links:
      SPALTE ZEILE 0   ein defektes Pixel (die dritte Zahl ist eine
                       Zeitangabe und wird nicht ausgewertet)
      zeile N          eine ganze defekte Zeile
      spalte N         eine ganze defekte Spalte
  "#" beginnt einen Kommentar. Die Pixelzeilen haben das Format der Listen
  defekter Pixel, die RAW-Decoder lesen; die Zeilen- und Spaltenangaben
  überspringen diese, so dient dieselbe Datei beiden.

  defekte-finden sucht im Dunkelbild (--dunkel) heiße Pixel, im Hellbild
  (--hell, wahlweise) tote Pixel und in beiden ganze defekte Zeilen und
  Spalten, und schreibt sie nach LISTE. Die Regel, je Bild in Grauwerten:
    Vergleichswert eines Pixels: der Median seiner Nachbarn im 3x3-Feld
      (bei gerader Anzahl der untere), ohne defekte Zeilen und Spalten.
    Schwelle: --schwelle N (1 bis 255), sonst das Achtfache des Rauschens
      (Median von |Grauwert - Vergleichswert| über alle Pixel), mindestens 16.
    Eine Zeile ist defekt, wenn ihr Median um mehr als die Schwelle vom
      Median der Mediane der sechs nächsten Zeilen abweicht; Spalten ebenso.
      Zeilen werden erst ab 3 Pixel Breite beurteilt, Spalten ab 3 Pixel Höhe.
    Ein Pixel außerhalb defekter Zeilen und Spalten ist im Dunkelbild heiß,
      wenn es den Vergleichswert um mehr als die Schwelle übersteigt, im
      Hellbild tot, wenn es um mehr als die Schwelle darunter liegt.
  Die Standardausgabe nennt die Zahl der Pixel, Zeilen und Spalten.

  defekte-entfernen ersetzt zuerst jede gelistete Spalte außerhalb gelisteter
  Zeilen durch lineare Interpolation zwischen den nächsten ungelisteten
  Spalten derselben Zeile, dann jede gelistete Zeile ebenso zwischen den
  nächsten ungelisteten Zeilen, dann jedes gelistete Pixel durch den
  Mittelwert der ungelisteten Pixel im kleinsten Quadrat um es (3x3 bis 9x9),
  das welche enthält. Einträge außerhalb des Bildes werden übersprungen: die
  ersten 12 mit einer Warnung, die ihre Zeile nennt, die übrigen gezählt.

  Ein fehlerhaftes Rezept oder eine fehlerhafte Defektliste wird mit
  Dateiname und Zeilennummer gemeldet; dann wird nichts bearbeitet.

Ausgabe:
  Auf der Standardausgabe steht der Text der Statuszeile, etwa
  "3 Pixel korrigiert" oder "Farbpalette ersetzt", sobald die AUSGABE
  geschrieben ist; helligkeit-strecken und rotieren melden nichts.
  Mit --ausgabe ORDNER wird jede EINGABE als ORDNER/<Dateiname der EINGABE>
  geschrieben (gleiche Endung, also gleiches Format), und jede Zeile auf der
  Standardausgabe und der Standardfehlerausgabe beginnt mit dem Namen der
  EINGABE und ": ", zum Beispiel "bilder/a.bmp: 3 Pixel korrigiert".
  Warnungen und Fehler stehen auf der Standardfehlerausgabe. Schlägt eine
  EINGABE fehl, werden die übrigen trotzdem bearbeitet. Mit --ausgabe
  bearbeiten --jobs N (1 bis 256; Vorgabe: ein Job je Prozessorkern) Jobs
  die Eingaben gleichzeitig; Ausgabedateien und Meldungen (in der
  Reihenfolge der Eingaben) sind bei jeder Zahl von Jobs dieselben. Jobs,
  die zusammen mehr als die Hälfte des Arbeitsspeichers bräuchten (etwa
  12 Bytes je Pixel), warten aufeinander; die Umgebungsvariable
  ORLENTA_MEMORY_MB setzt eine andere Grenze in MB. Ist die
  Standardfehlerausgabe ein Terminal, zeigt sie den Fortschritt, etwa
  "37/500 Bilder". Am Ende steht auf der Standardausgabe eine Zusammen-
  fassung, etwa "498 Bilder fertig, 2 fehlgeschlagen".

Rückgabewert:
  0  alle Eingaben bearbeitet und geschrieben
  1  mindestens eine Eingabe konnte nicht geladen, bearbeitet oder
     geschrieben werden (defekte-finden: ein Bild nicht geladen oder die
     LISTE nicht geschrieben)
  2  fehlerhafter Aufruf, fehlerhaftes Rezept oder fehlerhafte Defektliste;
     nichts wurde bearbeitet
)";

constexpr std::size_t kNameColumns = 21;
constexpr std::size_t kOptionColumns = 17;
const std::string kOptionIndent(6, ' ');
const std::string kTextIndent(kOptionIndent.size() + kOptionColumns, ' ');

// text, then spaces up to columns, at least two.
std::string padded(const std::string& text, std::size_t columns) {
    return text + std::string(text.size() + 2 > columns ? 2 : columns - text.size(), ' ');
}

template <typename P>
std::string optionLines(const commands::Option<P>& option) {
    std::string help = std::string(option.help);
    if (option.required) help = "Pflicht: " + help;
    if (option.showsDefault) help += " (" + option.value(P{}).value_or("") + ")";
    std::string head = std::string(option.name);
    if (!option.metavar.empty()) head += " " + std::string(option.metavar);
    std::string lines = kOptionIndent + padded(head, kOptionColumns);
    for (const char c : help) {
        lines += c;
        if (c == '\n') lines += kTextIndent;
    }
    return lines + "\n";
}

// Every operation with its options, from the definitions.
std::string operationsText() {
    std::string text;
    commands::forEachDefinition([&text]<typename P>(const commands::Definition<P>& definition) {
        text += "  " + padded(std::string(definition.name), kNameColumns) +
                std::string(definition.summary) + "\n";
        for (const commands::Option<P>& option : definition.options)
            text += optionLines(option);
    });
    return text;
}

}  // namespace

const std::string& helpText() {
    static const std::string text =
        std::string(kBeforeOperations) + operationsText() + "\n" + std::string(kAfterOperations);
    return text;
}

}  // namespace orlenta::cli
