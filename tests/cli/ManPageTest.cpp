/*
 * Checks manPage(), which turns a tool's help text and a version into troff source. The first test
 * pins a whole page, the others look for single lines in a page made from a minimal help text.
 */
#include "cli/ManPage.h"

#include <gtest/gtest.h>

namespace orlenta::cli::test {
namespace {

TEST(ManPage, FollowsTheLayoutOfTheHelpText) {
    const char* const help = R"(werkzeug: prüft Bilder

Vorweg ein Satz am Rand.

Aufruf:
  werkzeug [-v] DATEI

Eine Einleitung am Rand,
die mit einer Liste endet:
  .jpg      JPEG
  'a\b      Zeichen

Optionen (Vorgaben in Klammern):
  --zahl N   eine Zahl (3)

Ausgabe:
  Laufender Text
  in zwei Zeilen.
)";
    // Indented lines keep their indentation between .nf and .fi, except under Ausgabe, where they
    // become running text. The backslash of 'a\b has to come out as \e.
    const std::string expected = R"('\" -*- coding: UTF-8 -*-
.TH WERKZEUG 1 "" "werkzeug 2.0" "Benutzerbefehle"
.SH BEZEICHNUNG
werkzeug \- prüft Bilder
.SH BESCHREIBUNG
.PP
Vorweg ein Satz am Rand.
.SH AUFRUF
.PP
.nf
  werkzeug [\-v] DATEI
.fi
.PP
Eine Einleitung am Rand,
die mit einer Liste endet:
.PP
.nf
  .jpg      JPEG
  'a\eb      Zeichen
.fi
.SH OPTIONEN
.PP
Vorgaben in Klammern.
.PP
.nf
  \-\-zahl N   eine Zahl (3)
.fi
.SH AUSGABE
.PP
Laufender Text
in zwei Zeilen.
)";
    EXPECT_EQ(manPage(help, "2.0"), expected);
}

TEST(ManPage, KeepsTextFromBeingReadAsRequests) {
    // A margin line starting with a dot or an apostrophe would be a troff request.
    const std::string page = manPage("w: x\n\n.Punkt am Anfang\n'Hochkomma\n", "1");
    // The leading \n ties the match to a line start, the place where the dot would count as a
    // request.
    EXPECT_NE(page.find("\n\\&.Punkt am Anfang\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n\\&'Hochkomma\n"), std::string::npos) << page;
}

TEST(ManPage, UpperCasesGermanHeadings) {
    const std::string page = manPage("w: x\n\nRückgabewert für Äpfel:\n  0  gut\n", "1");
    EXPECT_NE(page.find("\n.SH RÜCKGABEWERT FÜR ÄPFEL\n"), std::string::npos) << page;
}

}  // namespace
}  // namespace orlenta::cli::test
