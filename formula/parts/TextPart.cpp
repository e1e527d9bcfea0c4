/*
 * Holds the characters of one leaf, edits them by keystroke, measures and draws their glyphs, and
 * writes them as MathML and LaTeX. Edits raise _contentsVersion, and the operator lookup and the
 * glyph run compare their own stored version with it to know when to start again. size() is the
 * entry to layout: it maps characters to glyphs only when contents or face changed, measures them,
 * and marks the glyph objects stale. glyphObjects() then builds those on demand, so size() has to
 * come first. Key handling depends on the selection status, and the cursor index counts only in
 * CACTIVATED.
 */
#include "TextPart.h"

#include "TextPartExtension.h"

#include <formula/strokes/QYStroke.h>
#include <formula/tables/Operator.h>
#include <formula/tables/OperatorManager.h>

#include <persistence/foundation/FBStringLatexExtension.h>

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TestFontScope.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/AttributedString.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaline {

CORE_DEFINE_CLASS(TextPart, Part, "TextPart")
{
    c.method("contents", &TextPart::contents);
}

TextPart::TextPart() = default;

// The version needs no raising here: it starts at 1 and the caches at 0, so the first lookup finds
// them out of date.
TextPart::TextPart(PARTKIND kind, QString contents, bool presentation)
    : _contents(std::move(contents)), _presentation(presentation)
{
    setKind(kind);
}

TextPart::~TextPart() = default;

const core::Ref<core::MutableDictionary> &TextPart::attributes() const
{
    // Made when first asked for: most parts of a large formula never are.
    if (!_attributes)
        _attributes = core::MutableDictionary::with();
    return _attributes;
}

void TextPart::setTextFormula(bool flag)
{
    if (flag != isTextFormula())
        Part::setTextFormula(flag);
}

void TextPart::setContents(const QString &contents)
{
    _contents = contents;
    // Raised before partModified, so that code run by the notice cannot get an operator or a glyph
    // run of the old characters.
    ++_contentsVersion;
    invalidateSize();
    partModified(true);
}

core::Ref<Operator> TextPart::operator_() const
{
    if (kind() != PKOPERATOR)
        return {};
    findOperator();
    return OperatorManager::operatorForOperatorId(_operatorId);
}

bool TextPart::isRelation() const
{
    if (kind() != PKOPERATOR)
        return false;
    findOperator();
    return _operatorIsRelation;
}

// Fills the id and the relation flag together, so operator_() and isRelation() agree. The version
// is stored even when no entry is found, which keeps an unknown sign from being looked up again on
// each call.
void TextPart::findOperator() const
{
    if (_operatorVersion == _contentsVersion)
        return;
    _operatorId = OperatorManager::operatorIdForScreenMinArity(_contents, OPUNARY);
    const core::Ref<Operator> op = OperatorManager::operatorForOperatorId(_operatorId);
    _operatorIsRelation = op && op->isRelation();
    _operatorVersion = _contentsVersion;
}

float TextPart::middleline()
{
    return size().height / 2.0f;
}

float TextPart::capHeight()
{
    const core::Ref<ui::Font> f = font();
    return f ? float(f->capHeight()) : 0.0f;
}

core::Ref<ui::Font> TextPart::font() const
{
    // Tests the member instead of calling attributes(), which would create a dictionary just to
    // find it empty.
    if (_attributes)
        if (core::Ref<ui::Font> stored =
                core::cast<ui::Font>(_attributes->objectForKey(ui::FontAttributeName)))
            return stored;
    return ui::Font::systemFontOfSize(double(defaultFontSize()));
}

namespace {

// The three faces of the kinds, by index.
enum Face
{
    Upright,    // "Helvetica"
    Italic,     // "Georgia-Italic"
    BoldItalic, // "Georgia-BoldItalic"
};

// The fonts of the kinds by face and size, found once: layout asks for its font on every
// change of size, and a font looked up by name hashes the name. A formula uses a few sizes
// (one per level), so each face keeps a short list.
core::Ref<ui::Font> fontOfFace(Face face, float size)
{
    struct Sized
    {
        float size;
        core::Ref<ui::Font> font;
    };
    static std::vector<Sized> fonts[3];
    // A switch of the test faces makes other fonts of the same names.
    static int generation = ui::TestFontScope::generation();
    if (generation != ui::TestFontScope::generation()) {
        for (std::vector<Sized> &list : fonts)
            list.clear();
        generation = ui::TestFontScope::generation();
    }
    std::vector<Sized> &list = fonts[face];
    // Sizes are compared exactly; one that differs only in its last bit gets an entry of its own.
    for (const Sized &sized : list)
        if (sized.size == size)
            return sized.font;
    static const QString names[] = {QStringLiteral("Helvetica"), QStringLiteral("Georgia-Italic"),
                                    QStringLiteral("Georgia-BoldItalic")};
    core::Ref<ui::Font> font = ui::Font::fontWithNameSize(names[face], double(size));
    // The substitute is stored in the list of the face asked for, so a missing face costs one
    // failed lookup per size while the entry lasts.
    if (!font)
        font = ui::Font::fontWithNameSize(names[Upright], double(size));
    // Bounds the list when sizes keep changing, as in continuous zooming. Parts that still hold a
    // font from it keep that font through their own reference.
    if (list.size() >= 32)
        list.clear();
    if (font)
        list.push_back({size, font});
    return font;
}

// The vector flag matters only to the Georgia kinds: a number marked as a vector stays Upright.
// The result is also the index into the font lists and the value runIsCurrent() compares.
Face faceOfKind(PARTKIND kind, bool vector)
{
    switch (kind) {
    case PKNUMBER:
    case PKFUNCTION:
    case PKOPERATOR:
        return Upright;
    case PKUNKNOWN:
    case PKIDENTIFIER:
    case PKNAME:
        return vector ? BoldItalic : Italic;
    }
    return Upright;
}

} // namespace

core::Ref<ui::Font> TextPart::fontOfKind() const
{
    return fontOfFace(faceOfKind(kind(), _vector), defaultFontSize());
}

void TextPart::updateAttributes()
{
    const core::Ref<ui::Font> chosen = fontOfKind();
    if (_contents.isEmpty() || !chosen)
        return;
    core::MutableAttributedString text(_contents);
    updateAttributesForPart(text, *this);
    // Only the font of character 0 is kept. Contents repaired into several fonts still have a
    // single font here, which capHeight() and the drawn cursor then use.
    core::Id repaired = text.attributeAtIndex(ui::FontAttributeName, 0);
    attributes()->setObjectForKey(repaired ? repaired : core::Id(chosen), ui::FontAttributeName);
}

void updateAttributesForPart(core::MutableAttributedString &string, const TextPart &part)
{
    if (string.length() == 0)
        return;
    const core::Ref<ui::Font> font = part.fontOfKind();
    if (!font)
        return;
    const core::Range whole(0, string.length());
    // The kind's font has to cover the whole string first, as the repair below starts from the
    // font each character has.
    string.addAttribute(ui::FontAttributeName, font, whole);
    ui::fixFontAttributeInRange(string, whole);
}

void TextPart::setCursorToIndex(qsizetype index)
{
    // Set before the status, so the index is already in place when Part::setStatus runs; setStatus
    // leaves it alone for CACTIVATED.
    _currentIndex = index;
    setStatus(CACTIVATED);
}

bool TextPart::multipleCharactersAllowed() const
{
    return kind() == PKNUMBER || kind() == PKFUNCTION || kind() == PKNAME;
}

void TextPart::checkIndex(qsizetype index) const
{
    // The length itself is a valid index, for typing at the end: "ab" takes 0, 1 and 2.
    if (index < 0 || index > _contents.size())
        core::Exception::raise(
            core::RangeException,
            QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(_contents.size()));
}

// The kind's refusals come before the index check, so a stroke that is not accepted returns false
// even with a bad index. A kind limited to one character gets past the first test only while
// empty, which leaves 0 as its one valid index.
bool TextPart::handleStrokeAtIndex(const core::Ref<QYStroke> &stroke, qsizetype index)
{
    if (!_contents.isEmpty() && !multipleCharactersAllowed())
        return false;
    if (kind() == PKNUMBER && !stroke->isAllowedInNumber())
        return false;
    if (kind() == PKIDENTIFIER && !stroke->isAllowedInIdentifier())
        return false;
    checkIndex(index);
    const QString s = stroke->string();
    _contents.insert(index, s);
    ++_contentsVersion;
    partModified(true);
    // The cursor moves past everything inserted: "5" typed at 1 into "12" gives "152" with the
    // cursor at 2.
    if (multipleCharactersAllowed())
        setCursorToIndex(index + s.size());
    else
        setStatus(RFOCUSED); // the single character is complete
    return true;
}

bool TextPart::handleStroke(const core::Ref<QYStroke> &stroke)
{
    const char16_t code = stroke->strokecode();
    switch (status()) {
    case CACTIVATED: {
        if (stroke->isPrintable())
            return handleStrokeAtIndex(stroke, _currentIndex);
        const qsizetype length = _contents.size();
        // Backspace counts as handled even at index 0, where nothing is removed.
        if (code == BACKSPACE) {
            if (_currentIndex > 0) {
                checkIndex(_currentIndex);
                _contents.remove(--_currentIndex, 1);
                ++_contentsVersion;
                partModified(true);
            }
            return true;
        }
        if (code == DELETE) {
            if (_currentIndex < length) {
                checkIndex(_currentIndex);
                _contents.remove(_currentIndex, 1);
                ++_contentsVersion;
                partModified(true);
            }
            // False tells the caller that no characters are left: deleting the "7" of a lone "7"
            // removes it and still returns false, while DELETE at the end of "12" changes nothing
            // and returns true.
            return !_contents.isEmpty();
        }
        if (code == LeftArrowKey || code == RightArrowKey) {
            // A number's cursor reaches both ends and then leaves the part selected; any
            // other kind keeps it off its ends and hands the stroke back there.
            const bool left = code == LeftArrowKey;
            const bool number = kind() == PKNUMBER;
            // For the number "123" the ends are 0 and 3, for the function name "sin" 1 and 2.
            // Moving right from 2 therefore goes to 3 in the number but returns false in the name.
            const qsizetype end = left ? (number ? 0 : 1) : (number ? length : length - 1);
            if (left ? _currentIndex > end : _currentIndex < end) {
                _currentIndex += left ? -1 : 1;
                // The characters are the same, so the version stays and the glyph run remains
                // usable.
                partModified(false);
                return true;
            }
            if (!number)
                return false;
            setStatus(left ? LFOCUSED : RFOCUSED);
            return true;
        }
        return false;
    }
    case LFOCUSED:
    case RFOCUSED:
        if (stroke->isPrintable()) {
            // Typing replaces a selected text. Clearing first lets a kind limited to one character
            // take the new one, as handleStrokeAtIndex refuses a second.
            _contents.clear();
            ++_contentsVersion;
            return handleStrokeAtIndex(stroke, 0);
        }
        if (code != DownArrowKey)
            return false;
        // The down arrow goes inside at the side that was focused. The status is read for the
        // argument before setCursorToIndex changes it.
        setCursorToIndex(status() == LFOCUSED ? 0 : _contents.size());
        return true;
    case DEACTIVATED:
    case PACTIVATED:
    case SACTIVATED:
        return false;
    }
    return false;
}

void TextPart::setFontSize(float fontSize)
{
    if (std::abs(Part::fontSize() - fontSize) <= 0.001f)
        return;
    Part::setFontSize(fontSize);
    partModified(true);
}

// Size is left out on purpose: the run holds units that scale to any size, so only characters,
// face and the set of test faces can make it outdated.
bool TextPart::runIsCurrent() const
{
    return _runVersion == _contentsVersion && _runKindFace == faceOfKind(kind(), _vector) &&
           _runGeneration == ui::TestFontScope::generation();
}

TextPart::Laid TextPart::layOutGlyphs(const core::Ref<ui::Font> &font, bool withObjects) const
{
    // One glyph per character in the kind's font, repaired character by character: the
    // glyphs a text storage with updateAttributesForPart would give, without building one.
    const int generation = ui::TestFontScope::generation();
    if (_runFace != &font->face() || _runGeneration != generation ||
        _runVersion != _contentsVersion) {
        _run.clear();
        for (ui::GeneratedGlyph &g : ui::GlyphGenerator::glyphsForString(_contents, font)) {
            // Read before g is moved into the run, since its font is needed for the call.
            const ui::Font::GlyphUnits units = g.font->unitsOfGlyph(g.glyph);
            _run.push_back({std::move(g), units});
        }
        _runFace = &font->face();
        _runGeneration = generation;
        _runVersion = _contentsVersion;
    }
    // The kind's face gives the same run until the contents or the kind change.
    _runKindFace = int8_t(faceOfKind(kind(), _vector));
    return measureRun(font->pointSize(), withObjects ? &font : nullptr);
}

// Walks the run with a pen on the baseline, adding up advances and joining the ink boxes. With a
// font given it also brings _glyphObjects up to date; without one it touches no objects, which is
// all that size() needs.
TextPart::Laid TextPart::measureRun(double pointSize, const core::Ref<ui::Font> *objectsFont) const
{
    const bool withObjects = objectsFont;
    if (withObjects)
        _glyphObjects.resize(_run.size());
    Laid laid;
    float pen = 0.0f;
    for (size_t i = 0; i < _run.size(); ++i) {
        const ui::Font::GlyphBox measured = ui::Font::boxOfUnits(_run[i].units, pointSize);
        const FloatRect ink = FloatRect::fromRect(measured.ink);
        if (withObjects) {
            const core::Ref<ui::Font> &font = *objectsFont;
            // A repaired glyph takes its repair face at the font's size.
            ui::GeneratedGlyph &g = _run[i].generated;
            if (&g.font->face() == &font->face())
                g.font = font;
            else if (g.font->pointSize() != font->pointSize())
                g.font = ui::Font::fontWithNameSize(g.font->fontName(), font->pointSize());
            // The glyph objects of the last layout take the new glyphs where nobody else
            // holds them.
            core::Ref<GlyphObject> &object = _glyphObjects[i];
            if (!object || object->retainCount() != 1)
                object = core::make<GlyphObject>();
            object->setFontGlyphInk(g.font, g.glyph, ink);
            object->setLocation({pen, 0.0f});
        }
        laid.box = laid.box.unionRect(ink.offsetBy(pen, 0.0f));
        // Ink is measured upwards from the baseline: an origin at -2 and a height of 9 give 7.
        // Starting from 0, a glyph wholly below the baseline adds nothing.
        laid.ascender = std::max(laid.ascender, ink.origin.y + ink.size.height);
        pen += float(measured.advance);
    }
    if (withObjects) {
        // A second pass, because the box's corner is known only after the last glyph. With a
        // corner at (1, -2), a glyph placed at (0, 0) moves to (-1, 2).
        for (const core::Ref<GlyphObject> &object : _glyphObjects) {
            const FloatPoint at = object->location();
            object->setLocation({at.x - laid.box.origin.x, at.y - laid.box.origin.y});
        }
        _glyphObjectsStale = false;
    }
    return laid;
}

// Catches up with the last size(). The short path there updates _laidOutSize but not the font, so
// after a change from 12 to 9 the font is still the one at 12 and is fetched again at 9.
const std::vector<core::Ref<GlyphObject>> &TextPart::glyphObjects() const
{
    if (_glyphObjectsStale) {
        // The font of the last layout, found now: layout itself needs only the run's units.
        if (!_laidOutFont || _laidOutFont->pointSize() != double(_laidOutSize))
            _laidOutFont = fontOfFace(faceOfKind(kind(), _vector), _laidOutSize);
        if (_laidOutFont)
            layOutGlyphs(_laidOutFont, true);
    }
    return _glyphObjects;
}

// Takes one of four ways: the stored size, a new measurement of a current run, a fixed result when
// there is no font to lay out in, or a full layout. The last three end in validateSize(), so the
// next call returns at once.
FloatSize TextPart::size()
{
    if (isSizeValid())
        return Part::size();
    const float fs = defaultFontSize();
    // A change of size alone measures the run again, without looking up a font.
    if (!_contents.isEmpty() && fs > 0 && runIsCurrent() && _laidOutFont) {
        const Laid laid = measureRun(double(fs), nullptr);
        // Records the size for glyphObjects(), as _laidOutFont keeps its earlier point size here.
        _laidOutSize = fs;
        _ascender = laid.ascender;
        _glyphObjectsStale = true;
        setSize(laid.box.size);
        validateSize();
        return Part::size();
    }
    _laidOutFont = _contents.isEmpty() ? nullptr : fontOfKind();
    _laidOutSize = fs;
    if (!_laidOutFont) {
        _glyphObjects.clear();
        _glyphObjectsStale = false;
        // _ascender keeps the value of the last layout of characters.
        if (_contents.isEmpty()) {
            // With fs = 12 an empty part is 8 x 12, which leaves room for its dashed frame.
            setSize({2.0f * fs / 3.0f, fs});
        } else {
            _ascender = 0.0f;
            setSize({});
        }
        validateSize();
        return Part::size();
    }
    const Laid laid = layOutGlyphs(_laidOutFont, false);
    _ascender = laid.ascender;
    _glyphObjectsStale = true;
    setSize(laid.box.size);
    validateSize();
    return Part::size();
}

void TextPart::drawWithFrameInView(const FloatRect &frame)
{
    if (isFocused())
        drawBackgroundInView(frame);
    else if (isEmpty())
        drawDashedFrameInView(frame);
    ui::Color::blackColor()->set();
    drawGlyphObjects(glyphObjects(), frame);
    if (status() != CACTIVATED)
        return;
    // setContents does not move the cursor, so the index can exceed a shorter text: index 5 in two
    // characters is drawn after the second.
    const qsizetype before = std::clamp<qsizetype>(_currentIndex, 0, _contents.size());
    // The cursor's place is the width of the text before it in the font of attributes(), not a sum
    // over the glyph run, so it follows the font that updateAttributes stored last.
    const core::Size measured = ui::sizeWithAttributes(_contents.left(before), attributes());
    const float x = frame.origin.x + float(measured.width);
    ui::Color::redColor()->set();
    ui::BezierPath::strokeLineFromPointToPoint(
        {double(x), double(frame.origin.y)},
        {double(x), double(frame.origin.y + float(measured.height))});
}

bool TextPart::activateFromLeftDeep(bool fromLeft, bool deep)
{
    if (deep)
        setCursorToIndex(fromLeft ? 0 : _contents.size());
    else
        setStatus(fromLeft ? LFOCUSED : RFOCUSED);
    return true;
}

bool TextPart::enterFromLeftDeep(bool fromLeft, bool)
{
    if (_contents.isEmpty()) {
        setStatus(fromLeft ? LFOCUSED : RFOCUSED);
        return true;
    }
    if (_contents.size() == 1 || kind() == PKFUNCTION)
        return false;
    // Coming in from a neighbour already passes one character: "123" is entered at 1 from the left
    // and at 2 from the right. The tests above leave at least two characters here, so both places
    // lie inside.
    setCursorToIndex(fromLeft ? 1 : _contents.size() - 1);
    return true;
}

void TextPart::setStatus(SELSTATUS status)
{
    // Handled in the override so that every status change made through it drops the cursor,
    // whether from a key, an activation or a caller outside.
    if (status != CACTIVATED)
        _currentIndex = -1;
    Part::setStatus(status);
}

QString TextPart::mathml()
{
    // Concatenated, not formatted: the contents stand as they are, whatever they hold.
    switch (kind()) {
    case PKIDENTIFIER:
        // The presentation flag goes before the vector flag, so a vector in presentation form is
        // written without its type.
        if (_presentation)
            return QStringLiteral("<mi>") + _contents + QStringLiteral("</mi>");
        return (_vector ? QStringLiteral("<ci type=\"vector\">") : QStringLiteral("<ci>")) +
               _contents + QStringLiteral("</ci>");
    case PKNUMBER:
        if (_presentation)
            return QStringLiteral("<mn>") + _contents + QStringLiteral("</mn>");
        return QStringLiteral("<cn>") + _contents + QStringLiteral("</cn>");
    // These kinds have one form and ignore the presentation flag.
    case PKUNKNOWN:
    case PKFUNCTION:
    case PKOPERATOR:
    case PKNAME:
        return QStringLiteral("<mi>") + _contents + QStringLiteral("</mi>");
    }
    return {};
}

QString TextPart::latexRepresentation()
{
    // An operator sign has the form of its table entry; every other text the conversion of
    // texts for mathematics mode.
    if (const core::Ref<Operator> op = operator_())
        return op->latex();
    // An operator sign without a table entry is converted here too, as operator_() is nil for it.
    QString latex = keelstone::latexRepresentation(_contents, false);
    // A command at the end ("\alpha") would run into a letter that follows it ("\alphax").
    static const QRegularExpression endsInCommand(QStringLiteral("\\\\[A-Za-z]+$"));
    if (endsInCommand.match(latex).hasMatch())
        latex += u' ';
    return latex;
}

} // namespace tessaline
