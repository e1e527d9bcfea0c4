/*
 * Gives carriers their two ties while a text is woken: a stored object in the body's "properties"
 * and a place in the attributed string. An element's key leads to the unarchiver's object, to one
 * found in the context or to a new one, and all three are added to the body by the same helper.
 * Waking an attachment swaps the element's characters for a single one, while writing tags leaves
 * the text in place and inserts around it. No state is kept between calls, so callers must follow
 * the changed lengths themselves.
 */
#include "CarrierSupport_p.h"

#include <document/bodytext/ObjectUnarchiverProtocol.h>
#include <document/model/Body.h>
#include <document/model/Property.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextView.h>

namespace tessaline {

namespace {

const QString PropertiesKey = QStringLiteral("properties");

// An object that is no Property gives nil and leaves the body untouched.
core::Ref<Property> addedToBody(Body &body, const core::Ref<keelstone::FBObject> &object)
{
    const auto property = core::cast<Property>(object);
    if (property)
        body.addObjectToBothSidesOfRelationshipWithKey(property, PropertiesKey);
    return property;
}

} // namespace

core::Ref<Property> newPropertyOfBody(Body *body, const QString &entityName)
{
    if (!body || !body->editingContext())
        return {};
    return addedToBody(*body, keelstone::FBObject::createObjectForEntity(
                                  body->editingContext()->model()->entityNamed(entityName)));
}

core::Ref<Property> propertyForElement(Body *body, const core::Dictionary &attributes,
                                       ObjectUnarchiverProtocol *unarchiver,
                                       const QString &entityName)
{
    const core::Id keyText = attributes.objectForKey(QStringLiteral("propertyId"));
    if (!keyText || !body || !body->editingContext())
        return {};
    const core::Ref<keelstone::FBEditingContext> &context = body->editingContext();
    // Text without a leading number is looked up as key 0; a missing "propertyId" has already
    // answered nil above.
    const core::Id key = core::Number::withLongLong(leadingNumberOf(keyText));
    core::Ref<keelstone::FBObject> found;
    // With an unarchiver the number is an archive index, not a primary key, so the context is not
    // searched by it and the owner check below does not apply.
    if (unarchiver) {
        found = Property::propertyForPropertyIndexCoderEditingContext(key, *unarchiver, context);
    } else {
        found =
            context->objectWithPrimaryKeyEntityNameIncludeInsertedObjects(key, entityName, true);
        // Taking it would move it out of its own body's "properties": a save would then change
        // another text because of characters that happen to form its element here.
        const auto property = core::cast<Property>(found);
        const core::Ref<Body> owner = property ? property->owningBody() : nullptr;
        // An object without an owner, or one this body already holds, is kept; a different owner
        // drops it, and the test below then makes a new one.
        if (owner && owner.get() != body) {
            core::Log::warning(core::format(
                QStringLiteral("Property %@ belongs to body %@, not to body %@; a new one is made"),
                key, owner->primaryKey(), body->primaryKey()));
            found = nullptr;
        }
    }
    // Covers a lookup that found nothing as well as an object of another class.
    if (!core::cast<Property>(found))
        return newPropertyOfBody(body, entityName);
    return addedToBody(*body, found);
}

core::Ref<core::MutableDictionary> attributesToWakeAt(const core::AttributedString &string,
                                                      qsizetype index)
{
    // The entries go into a fresh dictionary, so removing names below does not touch the string's
    // own attributes.
    auto attributes = core::make<core::MutableDictionary>();
    // With a text of length 5, index 2 reads character 2 and index 5 reads character 4; in an
    // empty text index 0 becomes -1 and nothing is read. The index must not exceed the length.
    const qsizetype at = index < string.length() ? index : index - 1;
    if (at >= 0)
        if (const core::Ref<core::Dictionary> found = string.attributesAtIndex(at, nullptr))
            attributes->addEntriesFromDictionary(found);
    // A neighbouring carrier's attributes (one woken before, or the one before an element
    // ending the text) would make its run take in this character.
    for (const QString &name :
         {ui::AttachmentAttributeName, QYFormulaAttributeName, QYFigureAttributeName,
          QYWrapperAttributeName, QYLabelAttributeName, QYLabelSpaceAttributeName})
        attributes->removeObjectForKey(name);
    return attributes;
}

void wakeAttachmentCharacter(ui::TextAttachment *carrier, const QString &attributeName,
                             core::Range range, core::MutableAttributedString &string, bool centred,
                             bool allAttributes, qsizetype *length)
{
    string.beginEditing();
    // Has to be read before the replacement, while the element's first character still holds its
    // attributes.
    const core::Ref<core::MutableDictionary> found = attributesToWakeAt(string, range.location);
    auto attributes = core::make<core::MutableDictionary>();
    if (centred) {
        auto style = ui::MutableParagraphStyle::with();
        style->setAlignment(ui::TextAlignment::Center);
        attributes->setObjectForKey(style, ui::ParagraphStyleAttributeName);
    }
    for (const QString &name : {ui::FontAttributeName, QYBodyAttributeName, QYSectionAttributeName})
        if (const core::Id value = found->objectForKey(name))
            attributes->setObjectForKey(value, name);
    if (allAttributes)
        attributes->addEntriesFromDictionary(found);
    // Set after the copied entries, so that none of them can take the carrier's place.
    attributes->setObjectForKey(core::Id(carrier), ui::AttachmentAttributeName);
    attributes->setObjectForKey(core::Id(carrier), attributeName);
    string.replaceCharactersInRangeWithAttributedString(
        range, core::AttributedString::with(QString(ui::AttachmentCharacter), attributes));
    string.endEditing();
    // A 20-character element shrinks to 1, which moves all text behind it 19 places towards the
    // start; a caller walking the text needs this length to go on correctly.
    if (length)
        *length = 1;
}

bool textViewAllowsChange(ui::TextView *textView, core::Range range,
                          const core::Ref<core::String> &replacement)
{
    return !textView || textView->shouldChangeTextInRangeReplacementString(range, replacement);
}

namespace {

core::Ref<core::Dictionary> tagAttributes(const core::AttributedString &string, qsizetype index)
{
    // An empty range at the start of the text asks for index -1 for its closing tag, which then
    // gets no attributes.
    if (index < 0 || index >= string.length())
        return {};
    auto attributes = core::make<core::MutableDictionary>();
    attributes->addEntriesFromDictionary(string.attributesAtIndex(index, nullptr));
    attributes->removeObjectForKey(QYLabelAttributeName);
    attributes->removeObjectForKey(QYLabelSpaceAttributeName);
    return attributes;
}

} // namespace

qsizetype insertTagsAroundRange(core::MutableAttributedString &string, core::Range range,
                                const QString &openingTag, const QString &closingTag)
{
    // Both tags are built before either is inserted, because the indexes refer to the text as it
    // stands now.
    const auto opening =
        core::AttributedString::with(openingTag, tagAttributes(string, range.location));
    const auto closing =
        core::AttributedString::with(closingTag, tagAttributes(string, range.max() - 1));
    string.beginEditing();
    // The closing tag goes in first, since inserting at the front would shift range.max(). With
    // range (5, 3), an opening tag of 4 characters and a closing tag of 5, the closing one goes in
    // at 8, the opening one at 5, and the answer is 12.
    string.replaceCharactersInRangeWithAttributedString(core::Range(range.max(), 0), closing);
    string.replaceCharactersInRangeWithAttributedString(core::Range(range.location, 0), opening);
    string.endEditing();
    return range.length + openingTag.size() + closingTag.size();
}

long long leadingNumberOf(const core::Id &text)
{
    return text ? core::String(core::textOf(text)).longLongValue() : 0;
}

} // namespace tessaline
