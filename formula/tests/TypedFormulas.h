/*
 * Supplies a fixed table of formulas, as keystrokes paired with the exact MathML they lead to, and
 * the means to type one into a fresh row. A test walks typedFormulas and hands each entry to
 * typedRow, which replays the script and gives back the finished row for the test to compare,
 * compile or draw. The table is built once and shared read-only, while each typedRow call starts
 * from a new row, so a caller can keep several rows at once.
 */
#pragma once

// Formulas typed as a mathematician types them (keystroke scripts, StrokeScript), with the
// MathML each writes: the fixtures of the round trip, the drawings and the LaTeX compiled.
#include "RowTesting.h"

#include <formula/demo/StrokeScript.h>

#include <QString>

#include <vector>

// One fixture: the keystrokes, and the string that mathml() of the finished row must equal
// character for character.
struct TypedFormula
{
    // Appears in failure traces and in the name of the drawing, as in Typed-quadratic, so it stays
    // plain ASCII and unique within the table.
    const char *name;
    QString script;
    QString mathml;
};

// n right arrows: a letter typed into a slot is left with 2 (its row selected, then the next
// slot), a number with 4 (the number first gives up its cursor).
inline QString right(int n)
{
    // Leaving a superscript for the row behind it takes one step more than those counts: the
    // letters in the exponent of e need right(3) before +1, the 2 over a needs right(5). Nested
    // slots add up: in integral-of-a-fraction, right(10) leads from the 2 out of the power and the
    // fraction to the variable.
    return QStringLiteral("{right}").repeated(n);
}

// The expected MathML records how the row groups its parts: a×b=c is the vector product of a with
// b=c, and sine squared x is a product of the power and x. The order matters to the LaTeX test,
// which looks for entry i on page i+2, since page 1 holds the operators.
inline const std::vector<TypedFormula> &typedFormulas()
{
    // Built at the first call and kept for the process, so the returned reference stays valid and
    // repeated calls index the same entries.
    static const std::vector<TypedFormula> formulas = {
        {"quadratic", "x={frac}-b+{root}b{sup}2" + right(5) + "-4ac" + right(5) + "2a",
         "<apply><eq/><ci>x</ci><apply><divide/><apply><plus/><apply><minus/><ci>b</ci></apply>"
         "<apply><root/><apply><minus/><apply><power/><ci>b</ci><cn>2</cn></apply><apply><times/>"
         "<cn>4</cn><ci>a</ci><ci>c</ci></apply></apply></apply></apply><apply><times/><cn>2</cn>"
         "<ci>a</ci></apply></apply></apply>"},
        {"definite-integral",
         "{int}{up}{upgrade}{left}{right}{down}sinx" + right(2) + "x" + right(2) + "0" + right(4) +
             QChar(0x03C0),
         u"<apply><int/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn></lowlimit><uplimit><ci>"
         u"\u03C0</ci></uplimit><apply><sin/><ci>x</ci></apply></apply>"_qs},
        {"matrix",
         "{mat 2,3}1" + right(4) + "0" + right(4) + "2" + right(4) + "0" + right(4) + "1" +
             right(4) + "3",
         "<matrix><matrixrow><cn>1</cn><cn>0</cn><cn>2</cn></matrixrow><matrixrow><cn>0</cn>"
         "<cn>1</cn><cn>3</cn></matrixrow></matrix>"},
        {"nested-fractions",
         "{frac}1" + right(4) + "1+{frac}1" + right(4) + "1+{frac}1" + right(4) + "x",
         "<apply><divide/><cn>1</cn><apply><plus/><cn>1</cn><apply><divide/><cn>1</cn><apply>"
         "<plus/><cn>1</cn><apply><divide/><cn>1</cn><ci>x</ci></apply></apply></apply></apply>"
         "</apply>"},
        {"roots",
         "{root}{up}{upgrade}{left}{right}{down}x+1" + right(4) + "3" + right(5) + "+{root}2",
         "<apply><plus/><apply><root/><degree><cn>3</cn></degree><apply><plus/><ci>x</ci><cn>1</cn>"
         "</apply></apply><apply><root/><cn>2</cn></apply></apply>"},
        {"sub-and-superscripts", "a{sub}ij{right}{sup}2" + right(5) + "+x{sub}n",
         "<apply><plus/><apply><power/><ci><msub><mi>a</mi><mi>ij</mi></msub></ci><cn>2</cn>"
         "</apply><ci><msub><mi>x</mi><mi>n</mi></msub></ci></apply>"},
        {"vector", "v={vec 3}1" + right(4) + "0" + right(4) + "-1",
         "<apply><eq/><ci>v</ci><vector><cn>1</cn><cn>0</cn><apply><minus/><cn>1</cn></apply>"
         "</vector></apply>"},
        {"sine-squared", "sin{sup}2" + right(5) + "x+cos{sup}2" + right(5) + "x=1",
         "<apply><eq/><apply><plus/><apply><times/><apply><power/><ci>sin</ci><cn>2</cn></apply>"
         "<ci>x</ci></apply><apply><times/><apply><power/><ci>cos</ci><cn>2</cn></apply><ci>x</ci>"
         "</apply></apply><cn>1</cn></apply>"},
        {"long-row", u"a\u22C5b+c\u00D7d<\u03B1+\u03B2>\u03B3-\u03B4=\u03B5"_qs,
         u"<apply><scalarproduct/><ci>a</ci><apply><vectorproduct/><apply><plus/><ci>b</ci>"
         u"<ci>c</ci></apply><apply><gt/><apply><lt/><ci>d</ci><apply><plus/><ci>\u03B1</ci>"
         u"<ci>\u03B2</ci></apply></apply><apply><eq/><apply><minus/><ci>\u03B3</ci><ci>\u03B4"
         u"</ci></apply><ci>\u03B5</ci></apply></apply></apply></apply>"_qs},
        {"euler", u"e{sup}i\u03C0"_qs + right(3) + "+1=0",
         u"<apply><eq/><apply><plus/><apply><power/><ci>e</ci><apply><times/><ci>i</ci><ci>\u03C0"
         u"</ci></apply></apply><cn>1</cn></apply><cn>0</cn></apply>"_qs},
        {"inverse-cosine", "cos{sup}-1" + right(5) + "y",
         "<apply><times/><apply><power/><ci>cos</ci><apply><minus/><cn>1</cn></apply></apply>"
         "<ci>y</ci></apply>"},
        {"pythagoras", "a{sup}2" + right(5) + "+b{sup}2" + right(5) + "=c{sup}2",
         "<apply><eq/><apply><plus/><apply><power/><ci>a</ci><cn>2</cn></apply><apply><power/>"
         "<ci>b</ci><cn>2</cn></apply></apply><apply><power/><ci>c</ci><cn>2</cn></apply></apply>"},
        {"integral-of-a-fraction", "{int}{down}{frac}1" + right(4) + "1+x{sup}2" + right(10) + "x",
         "<apply><int/><bvar><ci>x</ci></bvar><apply><divide/><cn>1</cn><apply><plus/><cn>1</cn>"
         "<apply><power/><ci>x</ci><cn>2</cn></apply></apply></apply></apply>"},
        {"vector-product", u"a{accent}\u00D7b{accent}=c{accent}"_qs,
         "<apply><vectorproduct/><ci type=\"vector\">a</ci><apply><eq/><ci type=\"vector\">b</ci>"
         "<ci type=\"vector\">c</ci></apply></apply>"},
    };
    return formulas;
}

// The formula typed into a new root row, its change notices posted (a chooser that would
// open cancels).
inline core::Ref<tessaline::ExpressionPart> typedRow(const TypedFormula &formula)
{
    // Stays in force until the return, so it also covers a chooser that the notices posted below
    // would open.
    ChooserScope chooser;
    // The row comes back still active, so a caller that draws it without its cursor deactivates it
    // first.
    auto row = activeRow();
    typeText(*row, formula.script);
    postPendingNotices();
    return row;
}
