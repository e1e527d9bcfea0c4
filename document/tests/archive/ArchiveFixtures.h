#pragma once

// What the archive tests add to the generated documents: theorems, emphases and lists, which
// the generator does not make, footnotes with their mark, and references.
#include <document/model/Body.h>
#include <document/model/Link.h>
#include <document/model/Reference.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/values/String.h>

namespace archivetest {

// A theorem holding an emphasis, the three emphasis kinds and a nested list, at the end of the
// body's text.
inline void addTheoremEmphasesAndList(keelstone::FBEditingContext &context, tessaline::Body &body)
{
    auto theorem = documenttesting::insert<keelstone::FBObject>(context, QStringLiteral("Theorem"));
    theorem->takeValueForKey(core::str(QStringLiteral("Theorem")), QStringLiteral("key"));
    body.addObjectToBothSidesOfRelationshipWithKey(theorem, QStringLiteral("properties"));
    body.setString(body.string() +
                   QStringLiteral("\n<theorem propertyId=%1>Theorem (Pythagoras) In a right "
                                  "triangle <emphasis kind=0>the square</emphasis>.</theorem>\n"
                                  "<emphasis kind=1>bold</emphasis> <emphasis kind=2>raw"
                                  "</emphasis>\n<enumerate>\u2022 Apples\n - ripe\n\u2022 Plums"
                                  "</enumerate>\n")
                       .arg(core::textOf(theorem->primaryKey())));
}

// A footnote with its mark, as the application makes one, at the end of the body's text.
inline core::Ref<tessaline::Link> addFootnote(keelstone::FBEditingContext &context,
                                              tessaline::Body &body, const QString &text)
{
    auto footnote = documenttesting::insert<tessaline::Link>(context, QStringLiteral("Footnote"));
    core::cast<tessaline::Body>(footnote->valueForKey(QStringLiteral("body")))->setString(text);
    body.addObjectToBothSidesOfRelationshipWithKey(footnote, QStringLiteral("links"));
    body.setString(
        body.string() +
        QStringLiteral(" <link linkId=%1>Fo</link>").arg(core::textOf(footnote->primaryKey())));
    return footnote;
}

// A reference from the body to the target, at the end of its text.
inline core::Ref<tessaline::Reference> citeFrom(keelstone::FBEditingContext &context,
                                                tessaline::Body &body, keelstone::FBObject &target)
{
    auto reference =
        documenttesting::insert<tessaline::Reference>(context, QStringLiteral("Reference"));
    target.addObjectToBothSidesOfRelationshipWithKey(reference, QStringLiteral("references"));
    body.addObjectToBothSidesOfRelationshipWithKey(reference, QStringLiteral("links"));
    body.setString(
        body.string() +
        QStringLiteral(" see <link linkId=%1></link>.").arg(core::textOf(reference->primaryKey())));
    return reference;
}

} // namespace archivetest
