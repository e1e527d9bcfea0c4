#pragma once

#include <formula/TessalineExport.h>

#include "LinkTargetProtocol.h"
#include "PresentableRootObjectProtocol.h"

#include <persistence/objects/FBObject.h>

#include <QString>

namespace tessaline {

class Body;
class Document;
class PropertyObserver;

// A node of an outline (entity "Section"): a title body, a text body, an abstract body, and
// subsections ordered by their "sortIndex" alone (even numbers, normally 2, 4, 6 ...; the
// order in which the relationship holds them means nothing). The parent is
// "backTo_Section_subsections". The outline moves keep the indexes even and delete nothing.
// Copying a section answers the section itself.
class TESSALINE_EXPORT Section : public keelstone::FBObject,
                                 public PresentableRootObjectProtocol,
                                 public LinkTargetProtocol
{
    CORE_OBJECT(Section)
public:
    Section();
    ~Section() override;

    // "SectionController".
    [[nodiscard]] core::Class *controllerClass() const override;

    [[nodiscard]] core::Ref<Body> titleBody();
    [[nodiscard]] core::Ref<Body> body();
    // nil for a top section.
    [[nodiscard]] core::Ref<Section> parentSection();
    // The subsections in ascending "sortIndex" order.
    [[nodiscard]] core::Ref<core::Array> sortedSubsections();

    // The outline. Appending gives the sections, in the given order, the next free indexes
    // behind the highest one. raise moves the section behind its parent, taking its later
    // siblings along as its last subsections; lower moves it to the end of its predecessor's
    // subsections. Both answer NO and change nothing when the move is impossible (no
    // grandparent; no parent or no predecessor).
    void appendSubsections(const core::Ref<core::Array> &sections);
    bool raise();
    bool lower();
    // The sibling with the highest "sortIndex" below this one's; nil when none.
    [[nodiscard]] core::Ref<Section> predecessor();
    // Renumbers the subsections 2, 4, 6 ... in their order.
    void refreshSortIndexes();
    // Renumbers the subsections behind the index (all of them for nil, which counts as 0) so
    // that the `count` indexes after it are free.
    void makeRoomForNumberOfToBeInsertedItemsAfterItemWithSortIndex(qsizetype count,
                                                                    const core::Id &sortIndex);

    // The woken text of the section and its subtree: the title (with `includeTitle`, under
    // "QYSectionTitleAttributeName" = the level), the body numbered by the document's count
    // centre and reporting to the observer, "QYSectionAttributeName" = the section over
    // exactly these two, then each subsection in "sortIndex" order at level + 1 with its
    // title.
    [[nodiscard]] core::Ref<core::MutableAttributedString>
    attributedStringForLevelIncludeTitlePropertyObserver(unsigned level, bool includeTitle,
                                                         PropertyObserver *observer);
    // YES when a link of this section's body, or of a body below it, cites a bibliography
    // entry.
    [[nodiscard]] bool hasBibliographyReferences();

    // The document at the top of the section's ancestry; nil when the top is a plain section.
    [[nodiscard]] virtual core::Ref<Document> document();
    // The section's document.
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;
    // The parent steps up to the owner (0 for the owner itself); when the owner is not an
    // ancestor, the number of sections from this one to the top, this one included.
    [[nodiscard]] qsizetype levelWithRespectToOwner(const Section *owner);

    // The title body's text, "Untitled" when there is none.
    [[nodiscard]] virtual QString string();
    // The title body's text, "Untitled section" when it is missing or empty.
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;

    [[nodiscard]] core::Id copy() const override;
    // An empty title becomes "Untitled"; never refuses.
    [[nodiscard]] core::Ref<core::Exception> validateForSave() override;
};

} // namespace tessaline
