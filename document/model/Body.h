#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

#include <QString>

namespace tessaline {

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

    [[nodiscard]] core::Id copy() const override;

private:
    [[nodiscard]] core::Ref<keelstone::FBObject> owningSection();
};

} // namespace tessaline
