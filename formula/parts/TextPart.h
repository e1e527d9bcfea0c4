#pragma once

#include <formula/TessalineExport.h>

#include "GlyphObject.h"
#include "Part.h"

#include <platform/ui/graphics/GlyphGenerator.h>

#include <platform/core/values/Dictionary.h>

#include <QString>

#include <vector>

namespace tessaline {

class Operator;

// The leaf of the part tree: a run of characters of one kind (a one-letter variable, a
// number, an operator sign, a function name, a multi-letter name). The kind decides which
// characters typing accepts, whether more than one, the font ("Helvetica" for numbers,
// functions and operators, "Georgia-Italic" for the others, "Georgia-BoldItalic" for those
// with the vector flag; "Helvetica" where the face is missing), always at defaultFontSize,
// and the token element it writes.
//
// Its box is the ink box of its glyphs (one glyph per character, font repair character by
// character), not the typographic line: the baseline lies ascender() below the box's top,
// and the glyph locations are measured from the box's bottom-left corner. An empty part is
// (2/3 fs, fs) with no glyphs. The layout is redone by size() after any change of contents,
// level or font size.
//
// The cursor (_currentIndex, 0 to the length) means something only in CACTIVATED, and is -1
// after any other status is set.
class TESSALINE_EXPORT TextPart : public Part
{
    CORE_OBJECT(TextPart)
public:
    TextPart();
    // A new part of the kind holding the characters. Nothing observes a part before it is
    // inserted into a parent, which schedules its notice, so none is scheduled here.
    TextPart(PARTKIND kind, QString contents, bool presentation = false);
    ~TextPart() override;

    // 0.1 x defaultFontSize.
    [[nodiscard]] float extensionShift() const { return 0.1f * defaultFontSize(); }
    [[nodiscard]] bool isEmpty() const { return _contents.isEmpty(); }
    // Stores the flag only when it differs.
    void setTextFormula(bool flag) override;
    // Replaces the characters, then partModified(true).
    void setContents(const QString &contents);
    [[nodiscard]] const QString &contents() const { return _contents; }
    // For PKOPERATOR: the operator-table entry showing the contents; nil for every other
    // kind and for contents that no entry shows.
    [[nodiscard]] core::Ref<Operator> operator_() const;
    // Whether operator_() is a relation ("=", "<", ">"); layout asks it of every sign.
    [[nodiscard]] bool isRelation() const;

    // Half the height of size().
    float middleline() override;
    // Of the last layout.
    float ascender() override { return _ascender; }
    bool hasAscender() override { return true; }
    // Of font().
    float capHeight() override;
    bool hasCapHeight() override { return true; }

    void setPresentation(bool flag) { _presentation = flag; }
    [[nodiscard]] bool isPresentation() const { return _presentation; }
    void setVector(bool flag) { _vector = flag; }
    [[nodiscard]] bool isVector() const { return _vector; }
    [[nodiscard]] bool vector() const { return _vector; }

    // The font stored in the attributes; until updateAttributes stored one, the system font
    // at defaultFontSize.
    [[nodiscard]] core::Ref<ui::Font> font() const;
    [[nodiscard]] const core::Ref<core::MutableDictionary> &attributes() const;
    // The font of the kind at defaultFontSize, repaired for character 0, into the attributes
    // (the old font stays while the contents are empty).
    void updateAttributes();
    // The font of the kind and flags at defaultFontSize; "Helvetica" where the face is missing.
    [[nodiscard]] core::Ref<ui::Font> fontOfKind() const;

    // Cursor at the index, then CACTIVATED.
    void setCursorToIndex(qsizetype index);
    [[nodiscard]] qsizetype cursorIndex() const { return _currentIndex; }
    [[nodiscard]] bool multipleCharactersAllowed() const;
    [[nodiscard]] bool leftAndRightMarginCActivatable() const { return kind() == PKNUMBER; }

    // Types the stroke's character at the index; false (nothing changed) when the kind does
    // not take it. NSRangeException for an index outside the contents.
    bool handleStrokeAtIndex(const core::Ref<QYStroke> &stroke, qsizetype index);
    bool handleStroke(const core::Ref<QYStroke> &stroke) override;
    // Only a change of more than 0.001 point counts: stored, then partModified(true).
    void setFontSize(float fontSize) override;
    // Lays the glyphs out when the size is not valid.
    FloatSize size() override;
    void drawWithFrameInView(const FloatRect &frame) override;
    // Deep: the cursor at the start or end, CACTIVATED; otherwise LFOCUSED or RFOCUSED.
    bool activateFromLeftDeep(bool fromLeft, bool deep) override;
    // Goes inside: false for one character and for function names (stepped over).
    bool enterFromLeftDeep(bool fromLeft, bool deep);
    void setStatus(SELSTATUS status) override;

    // The token element of the kind: "<ci>x</ci>" (with ` type="vector"` for a vector),
    // "<cn>3.1</cn>", "<mi>sin</mi>"; with the presentation flag "<mi>" or "<mn>". The
    // contents stand as they are.
    QString mathml() override;
    // The contents for LaTeX's mathematics mode ("\alpha", "\#"), without "$".
    QString latexRepresentation() override;

    // The glyphs of the last layout, in character order.
    [[nodiscard]] const std::vector<core::Ref<GlyphObject>> &glyphObjects() const;

private:
    void checkIndex(qsizetype index) const;
    struct Laid
    {
        FloatRect box;
        float ascender = 0.0f;
    };
    // The run in the font (the kind's font at some size): its ink box and ascender, and the
    // glyph objects when asked.
    Laid layOutGlyphs(const core::Ref<ui::Font> &font, bool withObjects) const;
    // The mapped run at the size; glyph objects in the font when one is given.
    Laid measureRun(double pointSize, const core::Ref<ui::Font> *objectsFont) const;
    // The operator entry of the contents, looked up once for them.
    void findOperator() const;
    // Whether the run was mapped for the contents in the face of the kind.
    [[nodiscard]] bool runIsCurrent() const;

    QString _contents;
    mutable core::Ref<core::MutableDictionary> _attributes;
    qsizetype _currentIndex = 0;
    bool _presentation = false;
    bool _vector = false;
    float _ascender = 0.0f;
    // The glyphs of the contents, mapped once for the contents and the face: a change of
    // size measures them again but maps no characters. The fonts are those of the mapping,
    // at any size.
    struct RunGlyph
    {
        ui::GeneratedGlyph generated;
        ui::Font::GlyphUnits units;
    };
    mutable std::vector<RunGlyph> _run;
    mutable quint32 _runVersion = 0;
    mutable const ui::FontFace *_runFace = nullptr;
    mutable int _runGeneration = -1;
    mutable int8_t _runKindFace = -1;
    // Made when asked for (drawing, tests), from the font of the last layout: layout itself
    // needs only the box.
    mutable std::vector<core::Ref<GlyphObject>> _glyphObjects;
    mutable bool _glyphObjectsStale = false;
    // The operator entry of the contents, found once for them.
    mutable quint32 _operatorVersion = 0;
    mutable int32_t _operatorId = -1;
    mutable bool _operatorIsRelation = false;
    // Counts the changes of the contents, from 1; the caches above hold its value.
    quint32 _contentsVersion = 1;
    // The font of the last layout that looked one up; the size of the last layout.
    mutable core::Ref<ui::Font> _laidOutFont;
    float _laidOutSize = 0.0f;
};

} // namespace tessaline
