/*
 * Marks theorems in a body text and turns them back into elements, LaTeX or HTML. Waking splits a
 * stretch into key word, optional addition and statement, inserts two label characters and lays
 * attributes over the parts; shutdown wraps the stretch in tags and takes the label characters out
 * again. The initialisers leave a Theorem, the element's bare key or neither, and with neither the
 * carrier does not wake. Whatever stands behind the key word's blank lies two characters further
 * on in woken text than in stored text, which the range arithmetic here has to respect.
 */
#include "TheoremCarrier.h"

#include "CarrierSupport_p.h"

#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/export/LaTeXGeneratorProtocol.h>
#include <document/model/Body.h>
#include <document/model/Theorem.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/TextView.h>

namespace tessaline {

CORE_DEFINE_CLASS(TheoremCarrier, PropertyCarrier, "TheoremCarrier")
{
    c.method("theorem", [](TheoremCarrier &t) { return core::Id(t.theorem()); });
}

namespace {

// Same text as propertyTag() in the header. Shutdown writes this one, so the two have to change
// together.
const QString TheoremTag = QStringLiteral("theorem");

// A theorem's text split at single blanks: the key word, and the second word when it is an
// addition ("(" ... ")"). Not valid below three words.
struct TheoremWords
{
    bool valid = false;
    QString key;
    QString addition;
};

TheoremWords theoremWords(const QString &text)
{
    // Empty parts are kept, so two blanks in a row yield an empty word that counts towards the
    // three. Tabs and line breaks do not split.
    const QStringList words = text.split(u' ');
    if (words.size() < 3)
        return {};
    TheoremWords parts{true, words[0], {}};
    // An addition with a blank inside is not recognised: "(Zorn again)" splits into "(Zorn" and
    // "again)", and both fall to the statement.
    if (words[1].startsWith(u'(') && words[1].endsWith(u')'))
        parts.addition = words[1];
    return parts;
}

// The addition's inner text as an option, "" without one.
QString optionOf(const TheoremWords &words)
{
    // mid() drops the parentheses: "(Zorn)" has 6 characters, mid(1, 4) gives "Zorn" and the
    // option becomes "[Zorn]".
    return words.addition.isEmpty()
               ? QStringLiteral("")
               : core::format(QStringLiteral("[%@]"),
                              words.addition.mid(1, words.addition.size() - 2));
}

// The statement: behind the addition and its blank, or behind the key word's blank.
QString statementOf(const QString &text, const TheoremWords &words)
{
    // For "Lemma (Zorn) Every chain" the statement starts at 5 + 1 + 6 + 1 = 13. The words must
    // come from this same text, or the offset points elsewhere.
    return text.mid(words.key.size() + 1 +
                    (words.addition.isEmpty() ? 0 : words.addition.size() + 1));
}

} // namespace

TheoremCarrier::TheoremCarrier() = default;
TheoremCarrier::~TheoremCarrier() = default;

QString TheoremCarrier::attributeName() const
{
    return QYTheoremAttributeName;
}

void TheoremCarrier::initWithBody(const core::Ref<Body> &body)
{
    // If no Theorem could be made, both members stay empty and the carrier later refuses to wake.
    _theorem = core::cast<Theorem>(newPropertyOfBody(body.get(), QStringLiteral("Theorem")));
}

void TheoremCarrier::initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                                      const core::Ref<core::Dictionary> &attributes,
                                                      ObjectUnarchiverProtocol *unarchiver)
{
    if (!attributes)
        return;
    _theorem = core::cast<Theorem>(
        propertyForElement(body.get(), *attributes, unarchiver, QStringLiteral("Theorem")));
    // The key is kept just for the case without a Theorem. A carrier that has one therefore
    // depends on its caller to pass the primary key at shutdown.
    if (!_theorem)
        _elementKey = attributes->objectForKey(QStringLiteral("propertyId"));
}

bool TheoremCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *, qsizetype *length)
{
    if (!_theorem && !_elementKey)
        return false;
    const TheoremWords words = theoremWords(string.string().mid(range.location, range.length));
    // Both refusals come before the first edit, so the string and *length are unchanged on false.
    // Three words also guarantee a blank behind an addition: "Lemma (Zorn)" alone would put the
    // statement at 15 in a woken text of 14 characters, a negative length.
    if (!words.valid)
        return false;
    // The text leads: a successful wake copies its key word into the stored Theorem.
    if (_theorem)
        _theorem->setKey(words.key);
    const qsizetype p = range.location;
    const qsizetype k = words.key.size();
    // These ranges count in the text as it is after the insertion below. For "Lemma (Zorn) Every"
    // at p = 0, k is 5: the label is character 6, the addition starts at 8 with length 6, the head
    // covers 0 up to 14 and the statement starts at 15, where it was 13 before.
    const core::Range label(p + k + 1, 1);
    const core::Range labelSpace(p + k + 1, 2);
    // The union also covers the blank between key word and label, so the head is one unbroken
    // range.
    core::Range head = core::Range(p, k).unionWith(label);
    qsizetype statement = p + k + 3;
    if (!words.addition.isEmpty()) {
        const core::Range addition(p + k + 3, words.addition.size());
        head = head.unionWith(addition);
        statement = addition.max() + 1;
    }
    const qsizetype newLength = range.length + 2;
    const core::Id self(this);
    // Without a Theorem (outside any editing context) the carrier owns its label, which then
    // stays a placeholder.
    const core::Id theorem = _theorem ? core::Id(_theorem) : self;
    string.beginEditing();
    // Goes in behind the key word's own blank, giving key, blank, label, blank. It must precede
    // the attributes, whose ranges already include the two new characters.
    string.replaceCharactersInRange(core::Range(p + k + 1, 0), QStringLiteral("  "));
    string.addAttribute(QYLabelAttributeName, theorem, label);
    string.addAttribute(QYLabelSpaceAttributeName, theorem, labelSpace);
    string.addAttribute(QYTheoremAttributeName, self, core::Range(p, newLength));
    string.addAttribute(QYTheoremHeadAttributeName, self, head);
    string.addAttribute(QYTheoremBodyAttributeName, self,
                        core::Range(statement, p + newLength - statement));
    string.endEditing();
    if (length)
        *length = newLength;
    return true;
}

void TheoremCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length,
    const core::Id &primaryKey)
{
    // The caller's key wins; the element's own key is the fallback that lets an object nobody
    // could look up keep its reference.
    const core::Id key = primaryKey ? primaryKey : _elementKey;
    string.beginEditing();
    const qsizetype tagged = insertTagsAroundRange(
        string, range, core::format(QStringLiteral("<%@ propertyId=%@>"), TheoremTag, key),
        core::format(QStringLiteral("</%@>"), TheoremTag));
    qsizetype removed = 0;
    // Searches the tagged length, since the opening tag has pushed the label characters back. With
    // key 7 the tags add 22 and 10 characters: a woken stretch of 20 becomes 52, and 50 once both
    // label characters are gone.
    removeLabelSpacesInRangeCharactersRemoved(string, core::Range(range.location, tagged),
                                              &removed);
    string.endEditing();
    if (length)
        *length = tagged - removed;
}

bool TheoremCarrier::removeInRangeAttributedStringTextView(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           ui::TextView *textView)
{
    // Asked before anything is touched, so a refusal leaves text and body as they were.
    if (!textViewAllowsChange(textView, range, nullptr))
        return false;
    string.beginEditing();
    // Has to run while the theorem attribute is still in the text, because the body finds the
    // carriers to delete by that attribute.
    if (const core::Ref<Body> body = bodyAtIndex(string, range.location))
        body->removePropertiesForAttributeNameAttributedStringRangePreventDeletion(
            QYTheoremAttributeName, string, range, false);
    for (const QString &name :
         {QYTheoremAttributeName, QYTheoremHeadAttributeName, QYTheoremBodyAttributeName})
        string.removeAttribute(name, range);
    // Comes last because it shortens the text, after which the range no longer fits. The label
    // attributes are not among those stripped above.
    removeLabelSpacesInRangeCharactersRemoved(string, range, nullptr);
    string.endEditing();
    if (textView)
        textView->didChangeText();
    return true;
}

core::Ref<keelstone::FBObject> TheoremCarrier::property()
{
    return _theorem;
}

QString TheoremCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &run, LaTeXGeneratorProtocol &generator)
{
    // Works on a copy so that the run keeps its label characters. Left in, they would make the
    // second word empty and hide the addition from theoremWords.
    auto copy = core::cast<core::MutableAttributedString>(run->mutableCopy());
    removeLabelSpacesInRangeCharactersRemoved(*copy, core::Range(0, copy->length()), nullptr);
    const QString text = copy->string();
    const TheoremWords words = theoremWords(text);
    if (!words.valid)
        return text;
    const QString environment = generator.structForTheoremKey(words.key);
    // With environment "lemma" and key 7, "Lemma (Zorn) Every chain" becomes
    // "\begin{lemma}[Zorn]\label{theorem7}Every chain\end{lemma}".
    return core::format(
        QStringLiteral("\\begin{%@}%@\\label{theorem%@}%@\\end{%@}"), environment, optionOf(words),
        _theorem ? _theorem->valueForKey(QStringLiteral("propertyId")) : _elementKey,
        statementOf(text, words), environment);
}

QString TheoremCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &run, HTMLGeneratorProtocol &)
{
    const QString &text = run->string();
    const TheoremWords words = theoremWords(text);
    if (!words.valid)
        return text;
    return core::format(QStringLiteral("<b>%@</b> %@ <i>%@</i>"), words.key, optionOf(words),
                        statementOf(text, words));
}

void TheoremCarrier::setFontAttributesAttributeSize(const core::Ref<core::MutableDictionary> &font,
                                                    const QString &attribute, double size)
{
    // The addition lies under the head attribute and so shares the key word's font. For other
    // attributes the dictionary stays as it came.
    QString name;
    if (attribute == QYTheoremHeadAttributeName)
        name = QStringLiteral("Times-Bold");
    else if (attribute == QYTheoremBodyAttributeName)
        name = QStringLiteral("Times-Italic");
    else
        return;
    font->setObjectForKey(core::str(name), QYFontAttributeName);
    font->setObjectForKey(core::Number::withDouble(size + 1.0), QYFontAttributeSize);
}

namespace {

core::Ref<core::Dictionary> fontAttributes(const core::Ref<ui::Font> &font)
{
    auto attributes = core::make<core::MutableDictionary>();
    // Without a font the result is an empty dictionary, not null.
    if (font)
        attributes->setObjectForKey(font, ui::FontAttributeName);
    return attributes;
}

} // namespace

core::Ref<core::Dictionary> TheoremCarrier::keyFontAttributes() const
{
    return fontAttributes(ui::Font::boldSystemFontOfSize(12.0));
}

core::Ref<core::Dictionary> TheoremCarrier::additionFontAttributes() const
{
    return fontAttributes(ui::Font::boldSystemFontOfSize(12.0));
}

core::Ref<core::Dictionary> TheoremCarrier::textFontAttributes() const
{
    return fontAttributes(ui::Font::fontWithNameSize(QStringLiteral("Times-Italic"), 13.0));
}

} // namespace tessaline
