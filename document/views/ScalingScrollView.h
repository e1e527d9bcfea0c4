#pragma once

#include <formula/TessalineExport.h>

#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/ScrollView.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QString>
#include <QStringList>

namespace tessaline {

// Posted with the scroll view as object after every change of its zoom.
inline const QString ScrollViewScaledNotification = QStringLiteral("ScrollViewScaledNotification");

// The scroll view of body text: magnifies its document view by shrinking the clip view's
// bounds, and steps through a fixed ladder of zoom factors named by percentage titles (the
// stored form of the setting "documentScale"). A document view that answers
// "resizeToMatchClipView" is told after each change, before the notification.
class TESSALINE_EXPORT ScalingScrollView : public ui::ScrollView
{
    CORE_OBJECT(ScalingScrollView)
public:
    ScalingScrollView();
    explicit ScalingScrollView(const core::Rect &frame);
    ~ScalingScrollView() override;

    // The ladder: 13 titles and factors matched by position; "160%" is 1.5.
    [[nodiscard]] static QStringList scalePopUpTitles();
    // The factors as numbers.
    [[nodiscard]] static core::Ref<core::Array> scaleFactors();
    // The title whose factor equals this one exactly; nil for a factor off the ladder.
    [[nodiscard]] static core::Ref<core::String> scalePopUpTitleForScaleFactor(float factor);
    // The factor of the title; 1.0 for a text that is no title of the ladder.
    [[nodiscard]] static float newScaleFactorForTitle(const QString &title);

    [[nodiscard]] float scaleFactor() const { return _scaleFactor; }
    // A factor above 0; setting the current one does nothing.
    void setScaleFactor(float factor);
    void setScaleTitle(const QString &title);
    // One step up or down the ladder; a beep at its end or off it.
    void zoomIn();
    void zoomOut();

    // Switching the horizontal scroller off goes back to 100% first.
    void setHasHorizontalScroller(bool flag) override;

    // The zoom menu, made on first demand.
    [[nodiscard]] ui::PopUpButton *scalePopUpButton();
    // Sets the factor of the sender's selected item.
    void scalePopUpAction(core::Object *sender);

private:
    void makeScalePopUpButton();

    core::Ref<ui::PopUpButton> _scalePopUpButton;
    float _scaleFactor = 1.0f;
};

} // namespace tessaline
