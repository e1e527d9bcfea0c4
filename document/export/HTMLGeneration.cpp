// The HTML walk: markup escaped, formulas left out, figures as image tables, carriers, titles
// and links as HTML, line feeds as "<br>" and "<p>", then the characters converted.
#include "NSAttributedStringTessalineHTML.h"

#include "HTMLGeneratorProtocol.h"
#include "Walks_p.h"
#include "WorkingText_p.h"

#include <document/carriers/FigureCarrier.h>
#include <document/model/Body.h>
#include <document/model/Figure.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/settings/FBUserDefaults.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/foundation/FBStringHTMLExtension.h>
#include <persistence/objects/FBGlobalID.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

namespace tessaline {

using namespace exporting;

namespace {

// Replaces each formula run with nothing; the text on either side closes up.
Text htmlFormulaPass(const core::AttributedString &text)
{
    return runPass(text, QYFormulaAttributeName,
                   [](WorkingText &w, const core::Id &, qsizetype end) {
                       w.replace(w.scan(), end, QString());
                   });
}

// The two parts are kept apart because a group puts them in different table rows. An empty caption
// means there is none.
struct HtmlImage
{
    QString image;
    QString caption;
};

// The image text and caption of a figure; the image registered with the generator.
HtmlImage htmlImageOf(FigureCarrier &carrier, HTMLGeneratorProtocol &generator, int type,
                      const QString &extension)
{
    const core::Ref<Figure> &figure = carrier.figure();
    // The number is the generator's count before this image is added: with two images registered,
    // the next path is "./figure2.png" for the extension "png". The same string goes into the tag
    // and to the generator, so page and file agree.
    const QString path =
        core::format(QStringLiteral("./figure%d.%@"), generator.numberOfFigures(), extension);
    HtmlImage out;
    out.image = core::format(
        QStringLiteral("<a name=\"figure%@\"><img src=\"%@\">"),
        figure ? figure->valueForKey(QStringLiteral("attachmentId")) : core::Id(), path);
    // The caption goes through the whole HTML walk with the same generator, so it comes back as
    // finished markup and must not be escaped again.
    if (figure)
        if (const auto body = core::cast<Body>(figure->valueForKey(QStringLiteral("caption"))))
            out.caption = htmlRepresentationWithHTMLGenerator(*body->attributedString(), generator);
    // Registered even without a figure, with a null wrapper, so a generator has to cope with null
    // here. The count must not grow before the path above has been formed.
    generator.addFigureFileWrapperPathType(figure ? figure->fileWrapper() : nullptr, path, type);
    return out;
}

Text htmlFigurePass(const core::AttributedString &text, HTMLGeneratorProtocol &generator, int type)
{
    // A type without a known extension leaves the extension empty; the path then ends in a dot.
    const core::Ref<core::String> ext = extensionForFileType(type);
    const QString extension = ext ? ext->string() : QString();
    const auto group = [&](const std::vector<FigureCarrier *> &carriers) {
        std::vector<HtmlImage> images;
        bool captions = false;
        // All images are converted before any markup is joined, since the caption row depends on
        // whether at least one of them has a caption. The order of the carriers is also the order
        // of registration.
        for (FigureCarrier *each : carriers) {
            images.push_back(htmlImageOf(*each, generator, type, extension));
            captions = captions || !images.back().caption.isEmpty();
        }
        QString out = QStringLiteral("<p ALIGN=CENTER><table><tr align=center>");
        for (const HtmlImage &image : images)
            out += core::format(QStringLiteral("<td>%@</td>"), image.image);
        out += QStringLiteral("</tr>");
        if (captions) {
            out += QStringLiteral("<tr align=center>");
            // Images without a caption get an empty cell, which keeps the other captions under
            // their own images.
            for (const HtmlImage &image : images)
                out += core::format(QStringLiteral("<td><font size = \"1\">%@</font></td>"),
                                    image.caption);
            out += QStringLiteral("</tr>");
        }
        return out + QStringLiteral("</table></p>");
    };
    const auto single = [&](FigureCarrier &carrier) {
        const HtmlImage image = htmlImageOf(carrier, generator, type, extension);
        return image.caption.isEmpty()
                   ? image.image
                   : core::format(QStringLiteral("<table><tr><td>%@</td></tr><tr><td><font "
                                                 "size = \"1\">%@</font></td></tr></table>"),
                                  image.image, image.caption);
    };
    // With a smallest group of 1, a figure alone on its line already counts as a group and is
    // centred. The single form is left for figures that share their line with text.
    return figurePass(text, 1, group, single);
}

Text htmlTitlePass(const core::AttributedString &text, const core::Ref<Section> &anchor,
                   HTMLGeneratorProtocol &generator)
{
    return runPass(
        text, QYSectionTitleAttributeName, [&](WorkingText &w, const core::Id &, qsizetype end) {
            const auto section =
                core::cast<Section>(w.attributeTrailing(QYSectionAttributeName, w.scan()));
            // A title run that leads to no section stays as plain text, and no section is
            // registered for it.
            if (!section) {
                w.stepTo(end);
                return;
            }
            // HTML headings start at 1, hence the added one: a section at level 1 below the anchor
            // becomes "<h2>".
            const qsizetype level = section->levelWithRespectToOwner(anchor.get()) + 1;
            const QString title =
                core::format(QStringLiteral("<a name=\"section%@\">%@"),
                             section->valueForKey(QStringLiteral("sectionId")),
                             w.charactersInRange(core::Range(w.scan(), end - w.scan())));
            // One line feed after the title is taken into the replacement, which ends in a line
            // feed of its own. Otherwise the heading would be followed by a second one, which the
            // line break step could turn into a "<br>".
            const qsizetype replaced =
                end < w.length() && w.characterAt(end) == u'\n' ? end + 1 : end;
            w.replace(w.scan(), replaced,
                      core::format(QStringLiteral("<h%d>%@</h%d>\n"), level, title, level));
            generator.registerDoneGlobalID(section->globalID());
        });
}

// The link supplies its own replacement and is given the generator for it. A value that is not a
// Link keeps its characters.
Text htmlLinkPass(const core::AttributedString &text, HTMLGeneratorProtocol &generator)
{
    return runPass(text, QYLinkAttributeName,
                   [&](WorkingText &w, const core::Id &value, qsizetype end) {
                       auto *link = dynamic_cast<Link *>(value.get());
                       if (link)
                           w.replace(w.scan(), end, link->replacementWithHTMLGenerator(generator));
                       else
                           w.stepTo(end);
                   });
}

Text htmlLineBreakPass(const core::AttributedString &text)
{
    WorkingText w(text);
    const QString &s = text.string();
    for (;;) {
        // The search runs over the unchanged input and not the working text, so the line feeds
        // written after "<br>" and "<p>" are not found again.
        const qsizetype found = s.indexOf(u'\n', w.inputScan());
        if (found < 0)
            break;
        // Input and output positions drift apart as markup is added, so the distance is measured
        // in the input and applied to the output. After one "<br>" the input may stand at 10 and
        // the output at 14; a line feed found at 17 is then at 21.
        w.stepTo(w.scan() + found - w.inputScan());
        const qsizetype n = w.scan();
        // A list's line feeds are its own; a heading's closing one ends the heading already.
        if (w.attributeLookingLeft(QYEnumerateAttributeName, n) ||
            w.attributeOfCharacter(QYSectionTitleAttributeName, n)) {
            w.stepTo(n + 1);
            continue;
        }
        // Neighbouring line feeds are taken together: a single one becomes "<br>", two or more
        // become one "<p>".
        qsizetype end = n + 1;
        while (end < w.length() && w.characterAt(end) == u'\n')
            ++end;
        w.replace(n, end, end - n == 1 ? QStringLiteral("<br>\n") : QStringLiteral("<p>\n"));
    }
    return w.finish();
}

} // namespace

// The first step of the walk on its own, for a caller that wants the escaping without the
// generator and the other steps.
core::MutableAttributedString &replaceControlCharactersForHTML(core::MutableAttributedString &s)
{
    return takeEscaped(s, escapeControlCharacters(
                              s, keelstone::rangeOfControlCharacterWithHTMLReplacement, false));
}

QString htmlRepresentationWithHTMLGenerator(const core::AttributedString &s,
                                            HTMLGeneratorProtocol &generator)
{
    // An empty text returns before the generator or the defaults are used.
    if (s.length() == 0)
        return QString(QLatin1String(""));
    // Escaping has to come first. Later steps insert tags, and those would be escaped along with
    // the text.
    Text text =
        escapeControlCharacters(s, keelstone::rangeOfControlCharacterWithHTMLReplacement, false);
    // Found before the passes rewrite the text; heading levels are counted from this section.
    const core::Ref<Section> anchor = anchorSection(*text);
    const int type =
        int(FBUserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("html_fileType")));
    text = htmlFormulaPass(*text);
    // Figures are grouped by line, so this step needs the line feeds as they are and must run
    // before they become tags.
    text = htmlFigurePass(*text, generator, type);
    text = carrierPass(*text, QYEmphasisAttributeName, nullptr, &generator);
    text = carrierPass(*text, QYTheoremAttributeName, nullptr, &generator);
    text = htmlTitlePass(*text, anchor, generator);
    text = htmlLinkPass(*text, generator);
    text = carrierPass(*text, QYEnumerateAttributeName, nullptr, &generator);
    // Comes after titles and lists, because it relies on their attributes to know which line feeds
    // to leave alone.
    text = htmlLineBreakPass(*text);
    QString plain = text->string();
    // Works on the finished string, so characters that carriers and links brought in are converted
    // too. The step after it sees only what this one left.
    keelstone::replaceUnicodesForHTML(plain);
    replaceUnknownCharacters(plain, false);
    return plain;
}

} // namespace tessaline
