/*
 * Places a section in its tree and gives it a title text. Parents are reached through a back
 * relationship, and the climb to the topmost one yields the document, which serves as both
 * presentable and printable root. Titles live in a body of their own, so each text method has to
 * cope with a missing or empty one.
 */
#include "Section.h"

#include "Body.h"
#include "Document.h"
#include "SortIndex_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(Section, keelstone::FBObject, "Section")
{
    c.method("string", [](Section &s) { return s.string(); });
    c.method("document", [](Section &s) { return s.document(); });
    c.method("presentableRootObject", [](Section &s) { return s.presentableRootObject(); });
    c.method("printableRootObject", [](Section &s) { return s.printableRootObject(); });
}

Section::Section() = default;
Section::~Section() = default;

core::Class *Section::controllerClass() const
{
    return core::Class::named(QStringLiteral("SectionController"));
}

core::Ref<Body> Section::titleBody()
{
    return core::cast<Body>(valueForKey(QStringLiteral("title")));
}

core::Ref<Body> Section::body()
{
    return core::cast<Body>(valueForKey(QStringLiteral("body")));
}

core::Ref<Section> Section::parentSection()
{
    return core::cast<Section>(valueForKey(QStringLiteral("backTo_Section_subsections")));
}

core::Ref<core::Array> Section::sortedSubsections()
{
    return sortedBySortIndex(core::cast<core::Array>(valueForKey(QStringLiteral("subsections"))));
}

core::Ref<Document> Section::document()
{
    core::Ref<Section> top(this);
    while (core::Ref<Section> parent = top->parentSection())
        top = parent;
    // The topmost section need not be a document: in a detached tree the cast gives nil, and so do
    // both root object methods.
    return core::cast<Document>(top);
}

core::Ref<keelstone::FBObject> Section::presentableRootObject()
{
    return document();
}

core::Ref<keelstone::FBObject> Section::printableRootObject()
{
    return document();
}

qsizetype Section::levelWithRespectToOwner(const Section *owner)
{
    qsizetype steps = 0;
    // The owner itself is level 0 and its direct subsection 1. If the owner is never met, the
    // result counts all sections up to the top, this one included.
    for (core::Ref<Section> s(this); s; s = s->parentSection(), ++steps)
        if (s.get() == owner)
            return steps;
    return steps;
}

QString Section::string()
{
    const core::Ref<Body> title = titleBody();
    const QString text = title ? title->string() : QString();
    // Only a null text is replaced here; an empty title that is not null stays empty, unlike in
    // linkRepresentationWithLink.
    return text.isNull() ? QStringLiteral("Untitled") : text;
}

QString Section::linkRepresentationWithLink(Link *)
{
    const core::Ref<Body> title = titleBody();
    const QString text = title ? title->string() : QString();
    return text.isEmpty() ? QStringLiteral("Untitled section") : text;
}

core::Ref<core::AttributedString> Section::attributedLinkRepresentationWithLink(Link *link)
{
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

core::Id Section::copy() const
{
    // Answers the same object, not a duplicate, so changes through the copy show in the original.
    return core::Id(const_cast<Section *>(this));
}

core::Ref<core::Exception> Section::validateForSave()
{
    // Saving can change the title: an empty one becomes "Untitled". A section without title body
    // is left alone, and nil is answered either way.
    if (const core::Ref<Body> title = titleBody(); title && title->string().isEmpty())
        title->setString(QStringLiteral("Untitled"));
    return {};
}

} // namespace tessaline
