/*
 * Parses defect list text into pixels, rows and columns, then writes a list as text and reads it
 * back to an equal one. Everything runs on strings in memory.
 */
#include "commands/DefectListFile.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orlenta::commands
