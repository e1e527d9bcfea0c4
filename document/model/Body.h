#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

#include <platform/core/values/Geometry.h>

#include <QString>

namespace tessaline {

class CountCenter;
class ObjectUnarchiverProtocol;
class PropertyObserver;

// One stored text (entity "Body"): a section's title, text or abstract, a footnote's text or a
// figure's caption, kept in "text" as tagged body text. "properties" and "links" hold the
// properties and links whose elements stand in the text. A body belongs to the object that
// points at it. Copying a body answers the body itself, so that attribute dictionaries that
// hold it keep its identity.
class TESSALINE_EXPORT Body : public keelstone::FBObject
{
    CORE_OBJECT(Body)
public:
    Body();
    ~Body() override;

    // "text" as stored, without conversion; null when there is none.
    [[nodiscard]] QString string();
    void setString(const QString &string);
    void setText(const QString &text) { setString(text); }

    // Those of the section whose text this body is (the last one a fetch finds); nil when no
    // section has it as its text.
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject();
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject();

    // The text woken (see NSAttributedStringBodyExtension.h): without count centre, unarchiver
    // or observer; with a count centre that numbers the labels and an observer the carriers
    // report to; and the general form.
    [[nodiscard]] core::Ref<core::MutableAttributedString> attributedString();
    [[nodiscard]] core::Ref<core::MutableAttributedString>
    attributedStringWithCountCenterPropertyObserver(CountCenter *countCenter,
                                                    PropertyObserver *observer);
    [[nodiscard]] core::Ref<core::MutableAttributedString>
    attributedStringWithCountCenterUnarchiverPropertyObserver(CountCenter *countCenter,
                                                              ObjectUnarchiverProtocol *unarchiver,
                                                              PropertyObserver *observer);
    // Stores a woken text: a copy is written back to tagged text and becomes "text"; the
    // string given and its carriers stay as they are.
    void setAttributedString(const core::AttributedString &string);

    // Keeping "properties" and "links" in step with a woken text. Adding takes every
    // theorem, formula, figure and attached file (the attribute's value when it is a stored
    // object, else its carrier's property) and every link of the text; removing takes those
    // whose whole run lies within the range, on both sides, deleting an owned one unless
    // preventDeletion.
    void addObjectsInAttributedString(const core::AttributedString &string);
    void removeObjectsInAttributedStringRangePreventDeletion(const core::AttributedString &string,
                                                             core::Range range,
                                                             bool preventDeletion);
    void addPropertiesForAttributeNameAttributedString(const QString &attributeName,
                                                       const core::AttributedString &string);
    void removePropertiesForAttributeNameAttributedStringRangePreventDeletion(
        const QString &attributeName, const core::AttributedString &string, core::Range range,
        bool preventDeletion);
    void addLinksInAttributedString(const core::AttributedString &string);
    void removeLinksInAttributedStringRangePreventDeletion(const core::AttributedString &string,
                                                           core::Range range, bool preventDeletion);

    [[nodiscard]] core::Id copy() const override;

private:
    [[nodiscard]] core::Ref<keelstone::FBObject> owningSection();
};

} // namespace tessaline
