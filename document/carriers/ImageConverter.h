#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// Turns a dropped EPS file into a PDF file that the platform can show, through the program the
// setting "convertEPSScriptPath" names (called with the input and the output path). An EPS file
// is a PostScript program: the converter runs in a session of its own with its temporary
// folder private to the run, and is ended when it runs past the time limit.
class TESSALINE_EXPORT ImageConverter
{
public:
    ImageConverter() = delete;

    // The PDF file made from the file at the path, in the process's private temporary folder,
    // or empty: for a name not ending in ".eps" (any case), a program that cannot start, exits
    // other than with 0 or runs too long. Never raises.
    [[nodiscard]] static QString convertEPSToPDF(const QString &path);

    // How long the converter may run, in milliseconds (30 s unless a test sets it).
    static int &timeLimit();
};

} // namespace tessaline
