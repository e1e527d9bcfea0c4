#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace keelstone {
class FBObject;
}
namespace ui {
class TextView;
}

namespace tessaline {

class Body;
class HTMLGeneratorProtocol;
class LaTeXGeneratorProtocol;
class ObjectUnarchiverProtocol;

// What every body-text carrier answers: the object behind one element of the tagged body text
// (a formula, figure, attached file, theorem, emphasis or list) while the text is woken. The
// reader makes a carrier for each element it finds, the save path has it write its element
// back, and the LaTeX and HTML writers ask it for its replacement. The text-view arguments are
// nil wherever no text view takes part.
class TESSALINE_EXPORT PropertyCarrierProtocol
{
public:
    virtual ~PropertyCarrierProtocol();

    // The element name ("formula" ...) and the text attribute the carrier sits under; the
    // same for every object of a class.
    [[nodiscard]] virtual QString propertyTag() const = 0;
    [[nodiscard]] virtual QString attributeName() const = 0;
    // New structure the user makes: makes the stored object it needs in the body's context
    // and adds it to the body's "properties".
    virtual void initWithBody(const core::Ref<Body> &body) = 0;
    // A carrier of an element read from the text: its state from the element's attributes
    // (names to texts), its stored object by the element's key, through the unarchiver when
    // one is given (the key is then an archive index).
    virtual void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                                  const core::Ref<core::Dictionary> &attributes,
                                                  ObjectUnarchiverProtocol *unarchiver) = 0;
    // Makes the range structure: sets its attribute and any others over it and stores the new
    // length (when given). NO, changing nothing, when the range does not have the carrier's
    // form or the text view refuses the change.
    virtual bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                            core::MutableAttributedString &string,
                                                            ui::TextView *textView,
                                                            qsizetype *length) = 0;
    // Writes the element in place of one run of its attribute, with its stored object's key,
    // and stores the element's length (when given).
    virtual void shutdownInRangeAttributedStringLength(core::Range range,
                                                       core::MutableAttributedString &string,
                                                       qsizetype *length) = 0;
    // The same with the key given (an archive index when the archive writer asks).
    virtual void shutdownInRangeAttributedStringLengthPrimaryKey(
        core::Range range, core::MutableAttributedString &string, qsizetype *length,
        const core::Id &primaryKey) = 0;
    // Leaves plain text in the range; NO when the text view refuses.
    virtual bool removeInRangeAttributedStringTextView(core::Range range,
                                                       core::MutableAttributedString &string,
                                                       ui::TextView *textView) = 0;
    // The stored object the carrier stands for; nil for emphases and lists.
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> property() = 0;
    // The text standing for one run of the carrier's attribute in LaTeX and HTML output.
    [[nodiscard]] virtual QString
    replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &run,
                                                 LaTeXGeneratorProtocol &generator) = 0;
    [[nodiscard]] virtual QString
    replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &run,
                                                HTMLGeneratorProtocol &generator) = 0;
};

} // namespace tessaline
