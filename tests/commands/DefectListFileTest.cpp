#include "commands/DefectListFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orlenta::commands {
namespace {

// Lists written by hand or for raw decoders: comments, tabs, blank lines,
// any time stamp, no line end at the end.
TEST(DefectListFile, ReadsEntriesWithTheirLines) {
    const DefectListFile list = parseDefectList(
        "# Kamera 3\n"
        "\n"
        "12 7 1262304000\n"
        "zeile 5   # ganz dunkel\n"
        "\t0\t0\t0\n"
        "spalte 2147483647\n"
        "12 7 0",
        "liste.txt");

    EXPECT_EQ(list.name, "liste.txt");
    EXPECT_EQ(list.defects.pixels, (std::vector<PixelPosition>{{12, 7}, {0, 0}, {12, 7}}));
    EXPECT_EQ(list.pixelLines, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(list.defects.rows, std::vector<int>{5});
    EXPECT_EQ(list.rowLines, std::vector<int>{4});
    EXPECT_EQ(list.defects.columns, std::vector<int>{2147483647});
    EXPECT_EQ(list.columnLines, std::vector<int>{6});
}

TEST(DefectListFile, WritesWhatItReadsBack) {
    const DefectList defects{{{3, 1}, {0, 2}}, {4}, {9, 11}};

    const std::string text = defectListText(defects);

    // Rows are written before columns and pixels, and pixels are not sorted: 3 1 stays ahead of 0
    // 2.
    EXPECT_EQ(text,
              "# Defektliste: Pixel als \"SPALTE ZEILE 0\", ganze Zeilen und Spalten als "
              "\"zeile N\" und \"spalte N\"\n"
              "zeile 4\n"
              "spalte 9\n"
              "spalte 11\n"
              "3 1 0\n"
              "0 2 0\n");
    EXPECT_EQ(parseDefectList(text, "x").defects, defects);
    EXPECT_TRUE(parseDefectList("", "leer.txt").defects == DefectList{});
}

// A list for a larger sensor: the first entries outside the picture are
// named with their lines, in the order of the file whatever their kind; the
// rest are counted in one warning, however many there are.
TEST(DefectListFile, NamesTheFirstEntriesOutsideAndCountsTheRest) {
    const auto listWithOutside = [](int count) {
        std::string text = "zeile 1\n1 1 0\n";  // inside a picture of 4 x 3
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(10 + i);
            text += i % 3 == 0 ? "zeile " + n : i % 3 == 1 ? "spalte " + n : "0 " + n + " 0";
            text += "\n";
        }
        return text;
    };
    const auto named = [](int line, const std::string& what) {
        return "l.txt, Zeile " + std::to_string(line) + ": " + what +
               " liegt außerhalb des Bildes (4 x 3) und wird übersprungen";
    };
    struct Case {
        int outside;
        std::string last;  // the last warning
    };
    const Case cases[] = {
        {1, named(3, "Zeile 10")},
        {12, named(14, "Pixel 0 21")},
        {13, "l.txt: 1 weiterer Eintrag liegt außerhalb des Bildes (4 x 3) und wird übersprungen"},
        {100000,
         "l.txt: 99988 weitere Einträge liegen außerhalb des Bildes (4 x 3) und werden "
         "übersprungen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outside);
        const DefectListFile list = parseDefectList(listWithOutside(c.outside), "l.txt");

        const std::vector<std::string> warnings = entriesOutside(list, 4, 3);

        ASSERT_EQ(warnings.size(),
                  static_cast<std::size_t>(std::min(c.outside, 12) + (c.outside > 12 ? 1 : 0)));
        EXPECT_EQ(warnings.front(), named(3, "Zeile 10"));
        if (c.outside >= 3) {
            EXPECT_EQ(warnings[1], named(4, "Spalte 11"));
            EXPECT_EQ(warnings[2], named(5, "Pixel 0 12"));
        }
        EXPECT_EQ(warnings.back(), c.last);
    }
}

}  // namespace
}  // namespace orlenta::commands
