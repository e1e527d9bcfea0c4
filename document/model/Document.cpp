/*
 * Adds to a section what the top one of an article needs: a title kept in the title body, a count
 * centre and an authorship signature. The overrides for insertion, fetch and invalidation run the
 * section's own step first and then stamp or forget the signature, which is stored again at
 * validation for saving.
 */
#include "Document.h"

#include "Body.h"
#include "TessalineBundle_p.h"

#include <document/numbering/CountCenter.h>

#include <platform/core/runtime/Class.h>
#include <platform/ui/graphics/Image.h>

namespace tessaline {

CORE_DEFINE_CLASS(Document, Section, "Document")
{
    c.classMethod("smallImage", [] { return Document::smallImage(); });
    c.classMethod("bigImage", [] { return Document::bigImage(); });
    c.method("countCenter", [](Document &d) { return d.countCenter(); });
}

Document::Document()
    : SignedRoot(QStringLiteral("Fatal User"), QStringLiteral("The trouble makers"))
{
}

Document::~Document() = default;

core::Ref<ui::Image> Document::smallImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("DocumentSmall"));
    return image;
}

core::Ref<ui::Image> Document::bigImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("DocumentBig"));
    return image;
}

core::Class *Document::controllerClass() const
{
    return core::Class::named(QStringLiteral("DocumentController"));
}

core::Ref<CountCenter> Document::countCenter()
{
    // Made on the first request with the primary key of that moment, then kept; a later fetch or
    // invalidate() does not replace it.
    if (!_countCenter)
        _countCenter = CountCenter::initWithPrimaryKey(primaryKey());
    return _countCenter;
}

core::Ref<Document> Document::document()
{
    return core::Ref<Document>(this);
}

QString Document::title()
{
    const core::Ref<Body> title = titleBody();
    // Null means there is no title body, or one without text.
    return title ? title->string() : QString();
}

void Document::setTitle(const QString &title)
{
    // Writes into the existing body; without one the call changes nothing, as no body is made
    // here.
    if (const core::Ref<Body> body = titleBody())
        body->setString(title);
}

void Document::awakeFromInsertionInEditingContext(
    const core::Ref<keelstone::FBEditingContext> &context)
{
    Section::awakeFromInsertionInEditingContext(context);
    stampCreation();
}

// The signature is decoded when it is first needed, from the row as it then stands.
void Document::awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context)
{
    Section::awakeFromFetchInEditingContext(context);
    forgetSignature();
}

void Document::invalidate()
{
    Section::invalidate();
    forgetSignature();
}

core::Ref<core::Exception> Document::validateForSave()
{
    storeSignature();
    return {};
}

} // namespace tessaline
