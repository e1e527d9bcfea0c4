#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

#include <vector>

namespace ui {

// The attribute that carries a paragraph's style (a ParagraphStyle).
inline const QString ParagraphStyleAttributeName = QStringLiteral("NSParagraphStyle");

// The platform's alignment values, as stored.
enum class TextAlignment
{
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4
};

enum class TextTabType
{
    LeftTab = 0,
    RightTab = 1,
    CenterTab = 2,
    DecimalTab = 3
};

// A tab stop: its type and its location in points from the leading margin.
struct TextTab
{
    TextTabType type = TextTabType::LeftTab;
    double location = 0;
    bool operator==(const TextTab &) const = default;
};

// How a paragraph is laid out; all lengths in points. Immutable and equal by value. Indents
// are from the leading margin of the text container; a tail indent of 0 or less is taken
// from the trailing margin, a positive one from the leading margin (the line's width).
class UI_EXPORT ParagraphStyle : public core::Object
{
    CORE_OBJECT(ParagraphStyle)
public:
    // Natural alignment, no indents, no spacing, twelve left tabs every 28 points.
    static core::Ref<ParagraphStyle> defaultParagraphStyle();

    [[nodiscard]] TextAlignment alignment() const { return _alignment; }
    [[nodiscard]] double firstLineHeadIndent() const { return _firstLineHeadIndent; }
    [[nodiscard]] double headIndent() const { return _headIndent; }
    [[nodiscard]] double tailIndent() const { return _tailIndent; }
    [[nodiscard]] double paragraphSpacing() const { return _paragraphSpacing; }
    [[nodiscard]] double lineSpacing() const { return _lineSpacing; }
    [[nodiscard]] const std::vector<TextTab> &tabStops() const { return _tabStops; }

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;
    QString description() const override;
    // The receiver itself, or an immutable copy of a mutable style.
    core::Id copy() const override;
    core::Id mutableCopy() const override;

    ParagraphStyle();

protected:
    void assign(const ParagraphStyle &style);

    TextAlignment _alignment = TextAlignment::Natural;
    double _firstLineHeadIndent = 0;
    double _headIndent = 0;
    double _tailIndent = 0;
    double _paragraphSpacing = 0;
    double _lineSpacing = 0;
    std::vector<TextTab> _tabStops;
};

class UI_EXPORT MutableParagraphStyle : public ParagraphStyle
{
    CORE_OBJECT(MutableParagraphStyle)
public:
    // A mutable copy of the default style.
    static core::Ref<MutableParagraphStyle> with();

    void setAlignment(TextAlignment alignment) { _alignment = alignment; }
    void setFirstLineHeadIndent(double indent) { _firstLineHeadIndent = indent; }
    void setHeadIndent(double indent) { _headIndent = indent; }
    void setTailIndent(double indent) { _tailIndent = indent; }
    void setParagraphSpacing(double spacing) { _paragraphSpacing = spacing; }
    void setLineSpacing(double spacing) { _lineSpacing = spacing; }
    void setTabStops(std::vector<TextTab> tabs) { _tabStops = std::move(tabs); }
    void addTabStop(TextTab tab);
    void removeTabStop(TextTab tab);
    void setParagraphStyle(const ParagraphStyle &style);
};

} // namespace ui
