// The figure step of the LaTeX walk: figures alone on their line as one float with a minipage
// each, any other figure as a float of its own; each figure file registered with the
// generator, which numbers it.
#include "NSAttributedStringTessalineLaTeX.h"

#include "LaTeXGeneratorProtocol.h"
#include "Walks_p.h"
#include "WorkingText_p.h"

#include <document/carriers/FigureCarrier.h>
#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/text/TextAttachment.h>

namespace tessaline::exporting {

// Shared by the LaTeX and HTML walks, which differ in the smallest group and in the two functions
// that write the result. Each run is either replaced or stepped over.
Text figurePass(const core::AttributedString &text, size_t smallestGroup,
                const std::function<QString(const std::vector<FigureCarrier *> &)> &group,
                const std::function<QString(FigureCarrier &)> &single)
{
    return runPass(
        text, QYFigureAttributeName, [&](WorkingText &w, const core::Id &value, qsizetype end) {
            auto *carrier = dynamic_cast<FigureCarrier *>(value.get());
            if (!carrier) {
                w.stepTo(end);
                return;
            }
            // The whole line is examined, not just this run, because the choice between group and
            // single form depends on what else stands there.
            const core::Range line = w.lineRangeFromScan(end);
            std::vector<FigureCarrier *> carriers;
            for (const auto &[held, range] : w.attributeRuns(ui::AttachmentAttributeName, line))
                if (held && held->isMemberOfClass(FigureCarrier::staticClass()))
                    carriers.push_back(static_cast<FigureCarrier *>(held.get()));
            // A figure takes one character, and one more is allowed for the line feed. Two figures
            // and a line feed have length 3, within 2 + 1, and form a group that replaces the
            // whole line. A space between them makes 4, and each figure is written singly.
            if (carriers.size() >= smallestGroup && line.length <= qsizetype(carriers.size()) + 1)
                w.replace(line.location, line.max(), group(carriers));
            else
                w.replace(w.scan(), end, single(*carrier));
        });
}

namespace {

// Absent and empty options both give no brackets: "width=5cm" becomes "[width=5cm]", an empty text
// stays empty.
QString figureOptionsText(const std::optional<QString> &options)
{
    return options && !options->isEmpty() ? core::format(QStringLiteral("[%@]"), *options)
                                          : QString();
}

// What every figure's LaTeX needs: its number, caption text and whether it is referenced.
struct FigureText
{
    FigureText(FigureCarrier &c, LaTeXGeneratorProtocol &generator) : carrier(c)
    {
        // The number is the count of wrappers registered so far. registerFile must therefore be
        // called for this figure before the next FigureText is built, or both would name the same
        // file.
        number = generator.figureFileWrappers()->count();
        const core::Ref<Figure> &figure = carrier.figure();
        // Without a figure the number is still valid, while key, caption and references keep their
        // empty defaults.
        if (!figure)
            return;
        key = figure->primaryKey();
        // The caption is run through the full LaTeX walk, so it is ready to be put inside
        // "\caption" as it stands.
        if (const auto body = core::cast<Body>(figure->valueForKey(QStringLiteral("caption"))))
            caption = latexRepresentationWithLaTeXGenerator(
                *body->attributedStringWithCountCenterUnarchiverPropertyObserver(nullptr, nullptr,
                                                                                 nullptr),
                generator);
        const auto references =
            core::cast<core::Array>(figure->valueForKey(QStringLiteral("references")));
        referenced = references && references->count() > 0;
    }

    // " %@\begin{figure}%@\n" from the carrier's placement options.
    QString head() const
    {
        // Placement "H" comes from the float package and is preceded by "\restylefloat{figure}";
        // the result is " \restylefloat{figure}\begin{figure}[H]". Other placements go into the
        // brackets alone.
        const std::optional<QString> &placement = carrier.placementOptions();
        return core::format(QStringLiteral(" %@\\begin{figure}%@\n"),
                            placement && placement->contains(u'H')
                                ? QStringLiteral("\\restylefloat{figure}")
                                : QString(),
                            figureOptionsText(placement));
    }

    void registerFile(LaTeXGeneratorProtocol &generator) const
    {
        generator.addFigureFileWrapperFigure(carrier.fileWrapper(), carrier.figure().get());
    }

    // Held by reference, so the carrier must outlive this object; both users build it as a local
    // for one figure.
    FigureCarrier &carrier;
    qsizetype number = 0;
    core::Id key;
    QString caption;
    // Decides whether a figure without caption text still gets a "\caption", which is what gives
    // it a number to refer to.
    bool referenced = false;
};

// Expects at least one carrier, since the float is opened in the first round of the loop. The
// smallest group of 2 set in latexFigurePass ensures this.
QString figureGroup(const std::vector<FigureCarrier *> &carriers, LaTeXGeneratorProtocol &generator,
                    const QString &extension)
{
    const qsizetype m = qsizetype(carriers.size());
    QString out;
    for (qsizetype i = 0; i < m; ++i) {
        FigureText f(*carriers[size_t(i)], generator);
        // The float is opened once, with the placement of the first figure; the placements of the
        // others are not used.
        if (i == 0)
            out += f.head();
        else
            out += QStringLiteral("      \\hfill\n");
        // The minipages share 95 percent of the line and leave the rest for the "\hfill" between
        // them: two figures get 0.475 each, three about 0.317.
        out += core::format(QStringLiteral("   \\begin{minipage}[t]{%f \\linewidth}\n"),
                            0.95 / double(m));
        // Without options the picture fills its minipage, where "\textwidth" is the minipage's own
        // width.
        const QString options = figureOptionsText(f.carrier.figureOptions());
        out += core::format(QStringLiteral("      \\centering \\includegraphics%@{figure%d.%@}\n"),
                            options.isEmpty() ? QStringLiteral("[width=\\textwidth]") : options,
                            f.number, extension);
        // The caption goes before the label, because in LaTeX a label takes the number that the
        // caption has just set.
        if (!f.caption.isEmpty() || f.referenced)
            out += core::format(QStringLiteral("      \\caption{%@}\n"), f.caption);
        out += core::format(QStringLiteral("      \\label{figure%@}\n"), f.key);
        out += QStringLiteral("   \\end{minipage}\n");
        // Registered inside the loop, so that the next round reads a count that is one higher.
        f.registerFile(generator);
    }
    return out + QStringLiteral("\\end{figure}\n");
}

QString singleFigure(FigureCarrier &carrier, LaTeXGeneratorProtocol &generator,
                     const QString &extension)
{
    const FigureText f(carrier, generator);
    // Position 0 puts the caption below the picture and 1 above it; other values write none. A
    // figure with neither caption text nor references is forced to 4 and so takes the branch
    // without a caption.
    int position = carrier.captionPosition();
    if (f.caption.isEmpty() && !f.referenced)
        position = 4;
    // A missing wrapper is only logged. The float is still written and the figure still
    // registered.
    if (!carrier.fileWrapper())
        core::Log::warning(core::format(
            QStringLiteral("wrapper for figure with id %@ is null"),
            carrier.figure() ? carrier.figure()->valueForKey(QStringLiteral("propertyId"))
                             : core::Id()));
    const QString include =
        core::format(QStringLiteral("   \\includegraphics%@{figure%d.%@}\n"),
                     figureOptionsText(carrier.figureOptions()), f.number, extension);
    const QString caption = core::format(QStringLiteral("   \\caption{%@}\n"), f.caption);
    const QString label = core::format(QStringLiteral("   \\label{figure%@}\n"), f.key);
    QString out = f.head();
    if (position == 0 || position == 1) {
        // The caption width sets the minipage that holds both picture and caption, so a long
        // caption wraps at that width. An absent or empty width means the full text width.
        const std::optional<QString> &width = carrier.captionWidth();
        out += QStringLiteral("\\centering\n");
        out += core::format(QStringLiteral("   \\begin{minipage}{%@}\n"),
                            width && !width->isEmpty() ? *width : QStringLiteral("\\textwidth"));
        out += QStringLiteral("   \\centering\n");
        if (position == 1)
            out += caption + label;
        out += include;
        if (position == 0)
            out += caption + label;
        out += QStringLiteral("\\end{minipage}\n");
    } else {
        out += QStringLiteral("   \\centering\n") + include + label;
    }
    out += QStringLiteral("\\end{figure}\n");
    // The number was read when f was built, so registering at the end does not change the file
    // name already written.
    f.registerFile(generator);
    return out;
}

} // namespace

// A group needs two figures here, so one alone on its line goes to singleFigure, which honours the
// caption position and width that figureGroup does not read.
Text latexFigurePass(const core::AttributedString &text, LaTeXGeneratorProtocol &generator,
                     const QString &extension)
{
    return figurePass(
        text, 2,
        [&](const std::vector<FigureCarrier *> &carriers) {
            return figureGroup(carriers, generator, extension);
        },
        [&](FigureCarrier &carrier) { return singleFigure(carrier, generator, extension); });
}

} // namespace tessaline::exporting
