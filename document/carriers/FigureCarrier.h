#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>

#include <QString>

#include <optional>
#include <document/model/Figure.h>

namespace ui {
class FileWrapper;
}

namespace tessaline {

class Figure;

// An image in a body text: one attachment character showing the file of its stored Figure,
// with the settings of its LaTeX float, which live only in the figure element.
class TESSALINE_EXPORT FigureCarrier : public PropertyCarrier
{
    CORE_OBJECT(FigureCarrier)
public:
    FigureCarrier();
    ~FigureCarrier() override;

    QString propertyTag() const override { return QStringLiteral("figure"); }
    QString attributeName() const override;
    void initWithBody(const core::Ref<Body> &body) override;
    // A new Figure holding the file; none for a body outside any editing context.
    void initWithBodyFileWrapper(const core::Ref<Body> &body,
                                 const core::Ref<ui::FileWrapper> &fileWrapper);
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          ObjectUnarchiverProtocol *unarchiver) override;
    // A new image dropped on an existing figure: this carrier takes over its Figure (the other
    // is left with none) with the new file, and its options.
    void extractAttributesFromPredecessorFileWrapper(FigureCarrier &predecessor,
                                                     const core::Ref<ui::FileWrapper> &fileWrapper);
    void populateAttributesToClone(FigureCarrier &clone) const;
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    bool removeInRangeAttributedStringTextView(core::Range, core::MutableAttributedString &,
                                               ui::TextView *) override
    {
        return false;
    }
    core::Ref<keelstone::FBObject> property() override;
    [[nodiscard]] const core::Ref<Figure> &figure() const { return _figure; }
    void setFigure(const core::Ref<Figure> &figure) { _figure = figure; }
    // Nil: the LaTeX generation writes figures from the options itself.
    QString replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &,
                                                         LaTeXGeneratorProtocol &) override;
    QString replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &,
                                                        HTMLGeneratorProtocol &) override;

    // Unset options (nullopt) are left out of the element; an empty one is written empty.
    void setPlacementOptions(std::optional<QString> options) { _placementOptions = options; }
    [[nodiscard]] const std::optional<QString> &placementOptions() const
    {
        return _placementOptions;
    }
    void setFigureOptions(std::optional<QString> options) { _figureOptions = options; }
    [[nodiscard]] const std::optional<QString> &figureOptions() const { return _figureOptions; }
    void setCaptionWidth(std::optional<QString> width) { _captionWidth = width; }
    [[nodiscard]] const std::optional<QString> &captionWidth() const { return _captionWidth; }
    void setCaptionPosition(int position) { _captionPosition = position; }
    [[nodiscard]] int captionPosition() const { return _captionPosition; }
    void setFigureBoxed(int boxed) { _figureBoxed = boxed; }
    [[nodiscard]] int figureBoxed() const { return _figureBoxed; }
    // The attachment's file, also given to the Figure.
    void setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper);
    // The options as the element writes them after the key.
    [[nodiscard]] QString optionsText() const;

private:
    core::Ref<Figure> _figure;
    // The key of an element whose stored object could not be looked up (a body outside any
    // editing context): written back as it was.
    core::Id _elementKey;
    std::optional<QString> _placementOptions;
    std::optional<QString> _figureOptions;
    int _captionPosition = 0;
    std::optional<QString> _captionWidth;
    int _figureBoxed = 0;
};

} // namespace tessaline
