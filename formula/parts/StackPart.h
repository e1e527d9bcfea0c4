#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

#include <optional>
#include <vector>

namespace tessaline {

// Rows one under the other, 0.2 fs apart, each centred in the widest row's width, on the
// lines of its subline list: the distance from the top to row 0's middle line, from each
// middle line to the next, and from the last to the bottom edge. Without a list from the
// host the stack takes its own suggestion. It answers and takes only its own row count's
// list, and passes nothing on to its rows. Centred on its middle (no ascender). A stack
// without rows is 0 high.
class TESSALINE_EXPORT StackPart : public SchemePart
{
    CORE_OBJECT(StackPart)
public:
    StackPart() : StackPart(0) {}
    // initWithNumberOfRows: that many empty rows, no more than PartFactory::MaximumRows.
    explicit StackPart(int rows);
    // initWithArray:dictionary: one row per array of parts.
    StackPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified);

    [[nodiscard]] static const SchemeClass &classDescription();
    const SchemeClass &schemeClass() const override { return classDescription(); }

    [[nodiscard]] const std::optional<std::vector<float>> &sublines() const { return _sublines; }
    FloatSize size() override;
    float middleline() override { return 0.5f * size().height; }
    bool hasAscender() override { return false; }
    VectorSublines suggestedVectorSublines() override;
    // Takes the list of its own row count (none when there is no such list, or when its
    // length is not the row count + 1) and invalidates the size.
    void useVectorSublines(const VectorSublines &sublines) override;

protected:
    // The unfenced layout: rectangles and size.
    virtual void layout();

private:
    std::optional<std::vector<float>> _sublines;
};

} // namespace tessaline
