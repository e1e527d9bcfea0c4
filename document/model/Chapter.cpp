/*
 * Lets a chapter's kind decide how it looks, whether it can be edited or expanded, and what its
 * title reads as. The two overrides for access by key treat only "title" specially and hand other
 * keys to the base class. They ask kind() at each access, so a change of kind takes effect at
 * once.
 */
#include "Chapter.h"

#include "ChapterKind.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>

namespace tessaline {

CORE_DEFINE_CLASS(Chapter, keelstone::FBObject, "Chapter")
{
    c.classMethod("smallImage", [] { return Chapter::smallImage(); });
    c.method("fontAttributesForDisplay", [](Chapter &ch) { return ch.fontAttributesForDisplay(); });
    c.method("editable", [](Chapter &ch) { return ch.editable(); });
    c.method("isExpandable", [](Chapter &ch) { return ch.isExpandable(); });
}

namespace {
const QString Title = QStringLiteral("title");
} // namespace

Chapter::Chapter() = default;
Chapter::~Chapter() = default;

core::Ref<ui::Image> Chapter::smallImage()
{
    return {};
}

int Chapter::kind()
{
    // Goes straight to the base class, as the override below has nothing to add for this key.
    const auto number = core::cast<core::Number>(FBObject::valueForKey(QStringLiteral("kind")));
    return number ? number->intValue() : NORMALCHAPTERKIND;
}

core::Ref<core::Dictionary> Chapter::fontAttributesForDisplay()
{
    core::Ref<ui::Color> colour;
    switch (kind()) {
    case PARTCHAPTERKIND:
        colour = ui::Color::blackColor();
        break;
    case FRONTMATTERCHAPTERKIND:
    case BACKMATTERCHAPTERKIND:
    case APPENDIXCHAPTERKIND:
        colour = ui::Color::grayColor();
        break;
    default:
        // Normal chapters end here, and so does a number outside the enum, such as 7, which then
        // also counts as editable and expandable.
        return {};
    }
    return core::Dictionary::with({{ui::FontAttributeName, ui::Font::boldSystemFontOfSize(12.0)},
                                   {ui::ForegroundColorAttributeName, colour}});
}

bool Chapter::editable()
{
    const int k = kind();
    // An appendix is editable although its title reads as fixed, in line with takeValueForKey,
    // which stores a title for it.
    return k != FRONTMATTERCHAPTERKIND && k != BACKMATTERCHAPTERKIND;
}

bool Chapter::isExpandable()
{
    return kind() != PARTCHAPTERKIND;
}

core::Id Chapter::valueForKey(const QString &key)
{
    // Only the reading is replaced; the stored title stays. "Preface" stored under kind 0 reads
    // "Frontmatter" once the kind is 1, and "Preface" again when it returns to 0.
    if (key == Title) {
        switch (kind()) {
        case FRONTMATTERCHAPTERKIND:
            return core::str(QStringLiteral("Frontmatter"));
        case BACKMATTERCHAPTERKIND:
            return core::str(QStringLiteral("Backmatter"));
        case APPENDIXCHAPTERKIND:
            return core::str(QStringLiteral("Appendix"));
        default:
            break;
        }
    }
    return FBObject::valueForKey(key);
}

void Chapter::takeValueForKey(const core::Id &value, const QString &key)
{
    if (key == Title) {
        const int k = kind();
        // The kind at this moment counts, so a title set before the kind becomes 1 or 2 is still
        // stored.
        if (k == FRONTMATTERCHAPTERKIND || k == BACKMATTERCHAPTERKIND)
            return;
    }
    FBObject::takeValueForKey(value, key);
}

} // namespace tessaline
