// Filling a LaTeX reference template with a label.
#include <document/text/NSStringTessalineExtension.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using tessaline::stringAfterReplacingRef;

// Fills templates with a label and compares the LaTeX text that results, replacing each mark
// wherever it occurs and keeping the rest as it is, including a lone brace or a template without
// marks.
TEST(NSStringTessalineExtension, StringAfterReplacingRef)
{
    const struct
    {
        // A label that looks like a mark must not be filled again, so inserted text can't be
        // searched afterwards.
        const char *templateText, *label, *expected;
    } cases[] = {
        {"Figure <ref>{ on page <pageref>}", "figure7",
         "Figure \\ref{figure7}{ on page \\pageref{figure7}}"},
        {"<pageref> then <ref>, <ref>", "x", "\\pageref{x} then \\ref{x}, \\ref{x}"},
        {"Section", "s1", "Section"},
        {"<re<ref>f>", "a", "<re\\ref{a}f>"},
        // A label holding a mark is inserted as it stands.
        {"Eq. <ref> and <pageref>", "<pageref>", "Eq. \\ref{<pageref>} and \\pageref{<pageref>}"},
        {"", "x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            stringAfterReplacingRef(QString::fromUtf8(c.templateText), QString::fromUtf8(c.label)),
            QString::fromUtf8(c.expected))
            << c.templateText;
}
