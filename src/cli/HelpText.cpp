#include "cli/HelpText.h"

namespace orlenta::cli {

const char* const kHelpText = R"(orlenta-cli: die Reparaturen des Bildverbesserers für Bilddateien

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
  pixelfehler          Einzelne Pixelfehler in den Zeilen eliminieren
      --mittelwert M   Pflicht: 0 = Pixel links und rechts,
                       1 = Pixel links, rechts, oben, unten,
                       2 = alle Pixel im Radius n
      --abweichung N   maximale Abweichung (64)
      --radius N       Radius n für --mittelwert 2 (2)
      --vorschau       korrigierte Pixel grün markieren
  fehlende-pixel       Fehlende (schwarze) Pixel ergänzen
      --methode M      Pflicht: einfach oder erweitert
      --vorschau       ergänzte Pixel rot markieren
  maske                Maske dunkler Stellen bilden und entfernen
      --vergleich N    Grauwerte unter N gehören zur Maske (32)
      --vorlage DATEI  Vergleichsbild (Vorgabe: die Eingabe selbst); hat es
                       andere Abmessungen, folgt eine Warnung, und es wird
                       trotzdem benutzt
      --wachsen K      die Maske K-mal um 1 Pixel wachsen lassen (0)
  zeilenfehler         Leerzeilen durch Interpolation ersetzen
      --maxpixels N    eine Leerzeile hat mehr als N Pixel einer Farbe (800)
      --abweichung N   die nicht mehr als N von Weiß oder Schwarz abweichen (10)
      --vorschau       ersetzte Zeilen rot markieren
  zeilen-auffuellen    Dunkle Pixel aus den Zeilen darüber und darunter füllen
      --grenzwert N    Grauwerte unter N sind dunkel (32)
      --anstieg N      Helligkeitsanstieg, der die Zeile beendet (8)
      --differenz N    Mindesthelligkeit der Nachbarzeilen (16)
      --nur-grenzwert  nur den Grenzwert prüfen, nicht die Nachbarzeilen
      --gesamte-zeile  die ganze Zeile absuchen, nicht nur ihre Enden
      --links-rechts   auch das linke Zeilenende füllen
      --vorschau       gefüllte Pixel weiß markieren
  helligkeit-strecken  Grauwerte auf 0 bis 255 strecken
  farbpalette          Grauwerte unter dem Grenzwert einfärben
      --grenzwert N    Grenzwert (32)
      --seed S         Startwert 0 bis 4294967295 des Zufallsgenerators für
                       die Blauwerte (Vorgabe: aus der Uhrzeit); jede Eingabe
                       beginnt mit demselben Startwert
  rotieren             Um 90 Grad im Uhrzeigersinn drehen
  defekte-entfernen    Pixel, Zeilen und Spalten einer Defektliste ersetzen
      --liste DATEI    Pflicht: die Defektliste (siehe "Defektlisten")

Zahlen sind ganze Zahlen mit optionalem Vorzeichen, von -2147483648 bis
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
  Reihenfolge der Eingaben) sind bei jeder Zahl von Jobs dieselben. Ist die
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

}  // namespace orlenta::cli
