#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace ui {
class Image;
}

namespace tessaline {

// A chapter of a book (entity "Chapter"): a plain "title", a "kind" (ChapterKind; missing
// counts as normal), a "sortIndex" among the book's chapters, and its sections as the rows of
// "chapter_sections" (entity "Chapter_sections"), each with a "section" and a "sortIndex".
// Front matter, back matter and appendix show fixed titles: "title" reads "Frontmatter",
// "Backmatter" or "Appendix" whatever is stored; a title given to front or back matter is
// ignored, while an appendix stores it (and still reads "Appendix").
class TESSALINE_EXPORT Chapter : public keelstone::FBObject
{
    CORE_OBJECT(Chapter)
public:
    Chapter();
    ~Chapter() override;

    // No image is loaded for chapters: nil.
    static core::Ref<ui::Image> smallImage();

    [[nodiscard]] int kind();
    // The row's look in a book's outline: the bold system font of 12 points, black for a
    // part, grey for front matter, back matter and appendix; nil for the other kinds.
    [[nodiscard]] core::Ref<core::Dictionary> fontAttributesForDisplay();
    // NO for front and back matter.
    [[nodiscard]] bool editable();
    // NO for a part.
    [[nodiscard]] bool isExpandable();

    core::Id valueForKey(const QString &key) override;
    void takeValueForKey(const core::Id &value, const QString &key) override;
};

} // namespace tessaline
