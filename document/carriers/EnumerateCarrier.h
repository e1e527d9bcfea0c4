#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>

namespace core {
class Array;
}

namespace tessaline {

// An itemized or enumerated list, nested to any depth, typed as marked lines: each item on a
// line of its own, starting with its marker ("• " itemize, "- " enumerate) after as many blanks
// as its list's depth. Woken, the lines are parsed into ItemizeNodes and shown with numbers,
// letters or bullets and indented paragraphs; saved, the typed markers come back exactly,
// inside the "enumerate" element. The carrier has no state and no stored object.
class TESSALINE_EXPORT EnumerateCarrier : public PropertyCarrier
{
    CORE_OBJECT(EnumerateCarrier)
public:
    EnumerateCarrier();
    ~EnumerateCarrier() override;

    QString propertyTag() const override { return QStringLiteral("enumerate"); }
    QString attributeName() const override;
    void initWithBody(const core::Ref<Body> &) override {}
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &,
                                          const core::Ref<core::Dictionary> &,
                                          ObjectUnarchiverProtocol *) override
    {
    }
    // Replaces the marked lines by the shown list; NO, changing nothing, when the range does
    // not start with a marker of depth 0 or the text view refuses.
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    // The typed markers inside "<enumerate>" ... "</enumerate>"; the key is not used.
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    // Gives back the marked lines without indentation; the view is asked for each marker, and
    // a refusal midway leaves the markers converted so far.
    bool removeInRangeAttributedStringTextView(core::Range range,
                                               core::MutableAttributedString &string,
                                               ui::TextView *textView) override;
    // nil: no stored object.
    core::Ref<keelstone::FBObject> property() override;
    QString
    replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &run,
                                                 LaTeXGeneratorProtocol &generator) override;
    QString
    replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &run,
                                                HTMLGeneratorProtocol &generator) override;

    // The list of the text at that depth, as ItemizeNodes in text order; nil when the text does
    // not start with a marker of that depth.
    [[nodiscard]] static core::Ref<core::Array>
    nodesForAttributedStringLevel(const core::AttributedString &text, int level);
    [[nodiscard]] static core::Ref<core::Array>
    nodesForAttributedStringLevelItemizeCounterEnumeratorCounter(const core::AttributedString &text,
                                                                 int level, int itemizeCounter,
                                                                 int enumeratorCounter);
    // The tree of a shown list (a run of the list's attribute), read from its typed lines as
    // the exports read it; empty when the run is no list.
    [[nodiscard]] static core::Ref<core::Array>
    nodesForShownList(const core::AttributedString &list);
    // The shown form of the nodes.
    [[nodiscard]] static core::Ref<core::MutableAttributedString>
    attributedStringForNodes(const core::Array &nodes);
    // The same with the attributes on every character (nil: none).
    [[nodiscard]] static core::Ref<core::MutableAttributedString>
    attributedStringForNodesAttributes(const core::Array &nodes,
                                       const core::Ref<core::Dictionary> &attributes);
    // The environments (lists) of the nodes; "" for none.
    [[nodiscard]] static QString
    latexReplacementForNodesGenerator(const core::Array &nodes, LaTeXGeneratorProtocol &generator);
    [[nodiscard]] static QString htmlReplacementForNodesGenerator(const core::Array &nodes,
                                                                  HTMLGeneratorProtocol &generator);
    // A line break and the typed marker of that depth.
    [[nodiscard]] static QString itemizeMarkerForLevel(int level);
    [[nodiscard]] static QString enumerateMarkerForLevel(int level);
    // The typed marker for a shown marker's "kind" and "level", without line break; "" for
    // another kind.
    [[nodiscard]] static QString markerForDic(const core::Dictionary &dic);

private:
    // Turns the shown markers of the range back into typed ones in one pass and one
    // replacement; with `plain` the list's carrier and paragraph styles go too. Answers the
    // change of length.
    static qsizetype typedMarkersInRange(core::Range range, core::MutableAttributedString &string,
                                         bool plain);
    // The same marker by marker, asking the view before each and telling it after; NO when it
    // refused, leaving the markers converted so far.
    static bool restoreMarkersInRangeTextView(core::Range range,
                                              core::MutableAttributedString &string,
                                              ui::TextView &textView);
};

} // namespace tessaline
