/*
 * Assembles the --help text once and hands out the same string from then on. Two fixed literals
 * enclose a middle part generated from the operation definitions, so the operations and defaults
 * listed there follow the code, while figures in the literals must be kept in step by hand. The
 * layout is also input: the manual page is made from this text and reads headings, margins and
 * indentation as structure.
 */
#include "cli/HelpText.h"

#include <string_view>

#include "commands/Operation.h"

namespace orlenta::cli {

namespace {

// The first line must keep its "NAME: description" form, which becomes the name section of the
// manual page. The literal ends with the heading of the operations, its note in parentheses
// included, so operationsText has to follow directly. The reduction it describes turns gray level
// 2048 of a 12-bit frame into 128, as 2048 * 255 / 4095 is 127.53.
constexpr std::string_view kBeforeOperations =
    R"(orlenta-cli: die Reparaturen des Bildverbesserers für Bilddateien

Aufruf:
  orlenta-cli OPERATION [OPTIONEN] EINGABE AUSGABE
  orlenta-cli OPERATION [OPTIONEN] EINGABE... --ausgabe ORDNER [--jobs N]
  orlenta-cli rezept REZEPT EINGABE AUSGABE
  orlenta-cli rezept REZEPT EINGABE... --ausgabe ORDNER [--jobs N]
  orlenta-cli defekte-finden --dunkel BILD... [--hell BILD...] [--schwelle N]
              LISTE
  orlenta-cli --tiefe 8 ...   wie oben, jedes Bild auf 8 Bit reduziert
  orlenta-cli --help

Die EINGABE wird wie im Programmfenster geladen (bmp, jpg, jpeg, gif, png,
tif, tiff, ico, pgm, fits, fit, fts), die OPERATION läuft wie der Menübefehl,
und die AUSGABE wird nach ihrer Endung geschrieben wie beim Speichern:
  .jpg, .jpeg   JPEG in Graustufen, Qualität 90
  .gif          GIF mit der 216-Farben-Palette
  .png          PNG mit 8 Bit je Farbe; ein Graubild anderer Tiefe als 8 Bit
                in Graustufen seiner Tiefe (8 oder 16 Bit)
  .tif, .tiff   TIFF in Graustufen der Tiefe des Bildes (8 oder 16 Bit),
                ein Farbbild mit 8 Bit je Farbe
  .pgm          PGM (P5), Höchstwert = Weißwert des Bildes
  .fits, .fit, .fts
                FITS in Graustufen, 8 oder 16 Bit (BZERO 32768)
  jede andere   Windows-Bitmap mit 24 Bit je Pixel (auch ohne Endung)
Ein Graustufenbild behält beim Laden seine Tiefe und seinen Weißwert W, den
größten Grauwert (255 bei 8 Bit, 4095 bei 12 Bit, 65535 bei 16 Bit). Mit
--tiefe 8 (vor oder nach OPERATION, rezept oder defekte-finden) wird jedes
Bild beim Laden auf 8 Bit reduziert, jeder Grauwert v zu round(v * 255 / W);
andere Tiefen als 8 gibt es dafür nicht.

Operationen und ihre Optionen (Vorgaben in Klammern, wie in den Dialogen):
)";

// Several figures here repeat constants from elsewhere and change with them: 256 jobs is kMaxJobs,
// and 12 bytes per pixel, half of the memory and ORLENTA_MEMORY_MB belong to MemoryBudget.cpp. As
// a raw string it prints backslashes as they stand, but a closing parenthesis directly followed by
// a double quote would end it early. Worked values: the default 64 at 12 bits is 1027.76, rounded
// to 1028; the 642 of the sample recipe becomes 40 on an 8-bit frame, as 642 * 255 / 4095 is
// 39.98.
constexpr std::string_view kAfterOperations =
    R"(Zahlen sind ganze Zahlen mit optionalem Vorzeichen, von -2147483648 bis
2147483647; auch negative Werte und Werte über 255 gelten wie im Dialog.
Grauwerte (die Optionen mit "bei 8 Bit") gelten in der Skala des Bildes, von
0 bis zu seinem Weißwert W. Angegeben gilt ein Grauwert, wie er ist, in
jedem Bild; nicht angegeben ist er die Vorgabe für 8 Bit, umgerechnet auf
den Weißwert des Bildes: round(Vorgabe * W / 255), halbe weg von 0
gerundet. So nimmt pixelfehler ohne --abweichung bei 12 Bit 1028
(64 * 4095 / 255).
Jede Option darf einmal vorkommen (--dunkel und --hell mehrfach), an
beliebiger Stelle nach der Operation.
Nach "--" folgen nur noch Dateinamen (etwa solche, die mit "-" beginnen).

Rezepte:
  orlenta-cli rezept führt die Schritte der Datei REZEPT nacheinander aus,
  jeden wie seinen Menübefehl; das Ergebnis gleicht Bit für Bit dem der
  einzelnen Aufrufe. Ein Rezept ist eine UTF-8-Textdatei ohne BOM mit
  Unix-Zeilenenden (LF), höchstens 1 MB, Zeilen bis 4096 Bytes, etwa
      orlenta-rezept 1
      weisswert 4095
      pixelfehler --mittelwert 2 --radius 3 --abweichung 642
  Die erste Zeile nennt das Format und seine Version, die nächste den
  Weißwert N (1 bis 65535), in dessen Skala die Grauwerte des Rezepts
  stehen; fehlt sie, wie in älteren Rezepten, gilt 255. Jede weitere Zeile
  nennt einen Schritt mit den Worten dieses Programms, ohne Dateien und
  ohne --ausgabe. Läuft ein Schritt auf einem Bild mit einem anderen
  Weißwert W, wird jeder seiner Grauwerte v zu round(v * W / N); bei
  gleichem Weißwert gelten sie unverändert. Nach einem Schritt, der das
  Bild farbig macht (farbpalette), ist W 255. Ein Grauwert, der in einem
  Schritt fehlt, ist die Vorgabe für 8 Bit, umgerechnet wie auf der
  Kommandozeile. "#" beginnt einen Kommentar, leere Zeilen sind erlaubt.
  Wörter mit Leerzeichen oder "#" stehen in doppelten Anführungszeichen;
  darin steht \" für " und \\ für \. Relative Dateinamen bei --vorlage
  und --liste gelten vom Ordner des Rezepts aus. farbpalette ohne --seed
  zieht je Schritt einen Startwert aus der Uhrzeit, derselbe für alle
  Eingaben.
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
  Spalten, und schreibt sie nach LISTE. --dunkel und --hell dürfen mehrfach
  stehen: dann werden die Bilder jeder Art Pixel für Pixel zu ihrem Median
  vereint (bei gerader Anzahl der untere), bevor gesucht wird, so dass ein
  Ereignis in nur einem Bild (ein Treffer kosmischer Strahlung in einem
  Dunkelbild) nicht in die Liste kommt. Alle Bilder brauchen dieselben
  Abmessungen und denselben Weißwert. Die Regel, je Bild in Grauwerten:
    Vergleichswert eines Pixels: der Median seiner Nachbarn im 3x3-Feld
      (bei gerader Anzahl der untere), ohne defekte Zeilen und Spalten.
    Schwelle: --schwelle N (1 bis zum Weißwert der Bilder), sonst das
      Achtfache des Rauschens (Median von |Grauwert - Vergleichswert| über
      alle Pixel), mindestens 16.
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
  geschrieben ist; helligkeit-strecken und rotieren melden nichts. Kommt
  ein Bild mit mehr als 8 Bit in eine Datei mit 8 Bit (.bmp, .jpg, .gif),
  folgt der Zusatz (auf 8 Bit reduziert); bei helligkeit-strecken und
  rotieren steht "auf 8 Bit reduziert" allein.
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

// An operation line starts with two spaces, so its summary begins after 2 + 21 = 23 columns. That
// equals the 6 + 17 of the option lines, which puts summaries and option texts in one column; a
// change to one width needs the matching change to the other.
constexpr std::size_t kNameColumns = 21;
constexpr std::size_t kOptionColumns = 17;
const std::string kOptionIndent(6, ' ');
// Uses kOptionIndent, so it must be defined after it: within one source file such constants are
// initialised in the order of their definition. Both are set up at program start, so helpText
// should not be called from a static initialiser of another source file.
const std::string kTextIndent(kOptionIndent.size() + kOptionColumns, ' ');

// text, then spaces up to columns, at least two.
std::string padded(const std::string& text, std::size_t columns) {
    // With 17 columns, a text of 12 characters gets 5 spaces and one of 15 gets 2. At 16 the
    // minimum applies and the result is 18 wide, pushing what follows to the right. The comparison
    // comes first because columns - text.size() is unsigned and would wrap around for a longer
    // text. Lengths are counted in bytes, so a UTF-8 umlaut counts as two.
    return text + std::string(text.size() + 2 > columns ? 2 : columns - text.size(), ' ');
}

// A gray level's default is that of 8-bit frames.
template <typename P>
std::string defaultText(const commands::Option<P>& option) {
    // Asks the option for its value in a default-constructed P, so the help shows the defaults the
    // parameters really start with. An option without a value there yields empty text, so one that
    // sets showsDefault needs a value, or its parentheses stay empty.
    const std::string value = option.value(P{}).value_or("");
    // A rescaled default of 64 reads "64 bei 8 Bit". The paragraph on gray levels in
    // kAfterOperations refers to options by exactly this wording, so the two must change together.
    return option.rescale ? value + " bei 8 Bit" : value;
}

// Composes the help first, with "Pflicht: " in front and the default in parentheses at the end,
// and only then the head of name and metavar. This way the line breaks inside the finished help
// are all handled by the one loop below.
template <typename P>
std::string optionLines(const commands::Option<P>& option) {
    std::string help = std::string(option.help);
    if (option.required) help = "Pflicht: " + help;
    if (option.showsDefault) help += " (" + defaultText(option) + ")";
    std::string head = std::string(option.name);
    // An option without a metavar shows its name alone, with no trailing space to count towards
    // the column width.
    if (!option.metavar.empty()) head += " " + std::string(option.metavar);
    std::string lines = kOptionIndent + padded(head, kOptionColumns);
    for (const char c : help) {
        lines += c;
        // Continuation lines start at column 23, under the first line of the help. They stay there
        // even when a long head has pushed that first line further right.
        if (c == '\n') lines += kTextIndent;
    }
    return lines + "\n";
}

// Every operation with its options, from the definitions.
std::string operationsText() {
    std::string text;
    // The lambda is a template because each definition has its own parameter type P. Operations
    // appear in the order in which forEachDefinition visits them.
    commands::forEachDefinition([&text]<typename P>(const commands::Definition<P>& definition) {
        // The summary is copied unchanged: unlike an option's help, a line break in it would not
        // be indented, so it should be a single line.
        text += "  " + padded(std::string(definition.name), kNameColumns) +
                std::string(definition.summary) + "\n";
        for (const commands::Option<P>& option : definition.options)
            text += optionLines(option);
    });
    return text;
}

}  // namespace

const std::string& helpText() {
    // Built on the first call; C++ makes this initialisation happen once even with several
    // threads, and the returned reference stays valid until static objects are destroyed at exit.
    // The extra line break leaves an empty line after the last operation, since the generated
    // lines already end with one of their own.
    static const std::string text =
        std::string(kBeforeOperations) + operationsText() + "\n" + std::string(kAfterOperations);
    return text;
}

}  // namespace orlenta::cli
