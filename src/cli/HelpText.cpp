#include "cli/HelpText.h"

namespace orlenta::cli {

const char* const kHelpText = R"(orlenta-cli: die Reparaturen des Bildverbesserers für Bilddateien

Aufruf:
  orlenta-cli OPERATION [OPTIONEN] EINGABE AUSGABE
  orlenta-cli OPERATION [OPTIONEN] EINGABE... --ausgabe ORDNER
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

Zahlen sind ganze Zahlen mit optionalem Vorzeichen, von -2147483648 bis
2147483647; auch negative Werte und Werte über 255 gelten wie im Dialog.
Jede Option darf einmal vorkommen, an beliebiger Stelle nach der Operation.
Nach "--" folgen nur noch Dateinamen (etwa solche, die mit "-" beginnen).

Ausgabe:
  Auf der Standardausgabe steht der Text der Statuszeile, etwa
  "3 Pixel korrigiert" oder "Farbpalette ersetzt", sobald die AUSGABE
  geschrieben ist; helligkeit-strecken und rotieren melden nichts.
  Mit --ausgabe ORDNER wird jede EINGABE als ORDNER/<Dateiname der EINGABE>
  geschrieben (gleiche Endung, also gleiches Format), und jede Zeile auf der
  Standardausgabe und der Standardfehlerausgabe beginnt mit dem Namen der
  EINGABE und ": ", zum Beispiel "bilder/a.bmp: 3 Pixel korrigiert".
  Warnungen und Fehler stehen auf der Standardfehlerausgabe. Schlägt eine
  EINGABE fehl, werden die übrigen trotzdem bearbeitet.

Rückgabewert:
  0  alle Eingaben bearbeitet und geschrieben
  1  mindestens eine Eingabe konnte nicht geladen, bearbeitet oder
     geschrieben werden
  2  fehlerhafter Aufruf; nichts wurde bearbeitet
)";

}  // namespace orlenta::cli
