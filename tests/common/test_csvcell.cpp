#include "CsvCell.h"

#include <gtest/gtest.h>

// A spreadsheet skips tabs and carriage returns at the start of a cell before it
// looks for a formula: those hide none.
TEST(SpreadsheetCell, FormulaStartsGetTheApostropheAlsoBehindTabsAndReturns) {
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"=1+1", "'=1+1"},   {"+49 30", "'+49 30"},   {"-5", "'-5"},        {"@SUMME(A1)", "'@SUMME(A1)"},
        {"\t=1+1", "'\t=1+1"}, {"\r=1+1", "'\r=1+1"}, {"\t\r\t@x", "'\t\r\t@x"}, {"\r-", "'\r-"},
        {"Text", "Text"},    {"\tText", "\tText"},    {" =1", " =1"},       {"\n=1", "\n=1"},
        {"", ""},            {"\t", "\t"},            {"\r\r", "\r\r"},     {"a=b", "a=b"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpreadsheetCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;
}
