#pragma once

#include <platform/ui/UIExport.h>

#include "Canvas.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ui {

// A canvas that keeps the operations with their arguments instead of drawing: a text dump
// for golden tests, and a replay onto another canvas (a PainterCanvas over an image) that
// draws what the dump says. Paths, colours and strings are copied when recorded, so later
// changes of the caller's objects do not reach the record.
class UI_EXPORT RecordingCanvas : public Canvas
{
public:
    explicit RecordingCanvas(bool flipped = true);
    ~RecordingCanvas() override;

    // One line per operation, in order, such as "fillRect {{0, 0}, {10, 5}}".
    [[nodiscard]] QStringList operations() const;
    // The lines joined, each ended by a line feed.
    [[nodiscard]] QString dump() const;
    [[nodiscard]] size_t count() const { return _operations.size(); }
    void clear() { _operations.clear(); }
    // Plays every operation onto the target, in order.
    void replay(Canvas &target) const;

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void setFillColor(const Color &color) override;
    void setStrokeColor(const Color &color) override;
    void fillRect(const core::Rect &rect) override;
    void frameRect(const core::Rect &rect, double width) override;
    void strokePath(const BezierPath &path) override;
    void fillPath(const BezierPath &path) override;
    void showGlyph(const core::Ref<Font> &font, Glyph glyph, core::Point origin) override;
    void drawGlyphRun(const QGlyphRun &run, core::Point origin) override;
    void drawString(const core::Ref<core::AttributedString> &string, core::Point point) override;
    void drawStringInRect(const core::Ref<core::AttributedString> &string,
                          const core::Rect &rect) override;
    void drawImage(const QImage &image, const core::Rect &destination, const core::Rect &source,
                   CompositingOperation operation, double fraction) override;

private:
    struct Operation
    {
        QString text;
        std::function<void(Canvas &)> play;
    };
    void record(QString text, std::function<void(Canvas &)> play);
    void
    recordString(const core::Ref<core::AttributedString> &string, const QString &where,
                 std::function<void(Canvas &, const core::Ref<core::AttributedString> &)> draw);

    std::vector<Operation> _operations;
};

} // namespace ui
