#include "Part.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Part, core::Object, "Part")
{
    c.method("mathml", &Part::mathml);
    c.method("latexRepresentation", &Part::latexRepresentation);
    c.method("level", &Part::level);
    c.method("kind", &Part::kind);
    c.method("status", &Part::status);
}

Part::Part() = default;

Part::~Part()
{
    if (_sendNotificationRequest)
        core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(_noticeTarget.get());
}

FloatSize Part::size()
{
    return _size;
}

void Part::setTextFormula(bool flag)
{
    _isTextFormula = flag;
}

void Part::setLevel(int16_t level)
{
    _level = level;
    partModified(true);
}

float Part::baselineOffset()
{
    const float height = size().height;
    return hasAscender() ? height - ascender() : height - middleline();
}

float Part::middleline()
{
    return 0.0f;
}

float Part::ascender()
{
    return 0.0f;
}

bool Part::hasAscender()
{
    return false;
}

float Part::capHeight()
{
    return 0.0f;
}

bool Part::hasCapHeight()
{
    return false;
}

void Part::upgrade() {}

void Part::downgrade() {}

void Part::setStatus(SELSTATUS status)
{
    _status = status;
    partModified(false);
}

QString Part::mathml()
{
    return {};
}

QString Part::latexRepresentation()
{
    return {};
}

void Part::activate()
{
    setStatus(LFOCUSED);
}

bool Part::activateFromLeftDeep(bool fromLeft, bool)
{
    setStatus(fromLeft ? LFOCUSED : RFOCUSED);
    return true;
}

void Part::deactivate()
{
    setStatus(DEACTIVATED);
}

void Part::setFontSize(float fontSize)
{
    _fontSize = fontSize;
}

core::Ref<ui::Font> Part::symbolFont() const
{
    return ui::Font::fontWithNameSize(QStringLiteral("Symbol"), double(defaultFontSize()));
}

void Part::partModified(bool sizeChanged)
{
    if (sizeChanged)
        invalidateSize();
    if (_sendNotificationRequest)
        return;
    _sendNotificationRequest = true;
    if (!_noticeTarget)
        _noticeTarget = core::make<core::Object>();
    // The perform holds the stand-in, not the part; the destructor cancels it.
    core::RunLoop::currentRunLoop()->performAfterDelay(_noticeTarget, 0.0, [this] {
        _sendNotificationRequest = false;
        sendNotification();
    });
}

void Part::sendNotification()
{
    // Observers may drop the last other reference while the notice is delivered.
    const core::Ref<Part> self(this);
    // Posted before its time: the scheduled notice goes.
    if (_sendNotificationRequest) {
        _sendNotificationRequest = false;
        core::RunLoop::currentRunLoop()->cancelPerformsWithTarget(_noticeTarget.get());
    }
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(PartModifiedNotification,
                                                                          self);
}

void Part::handleNotification(const core::Ref<core::Notification> &notification)
{
    const auto *child = dynamic_cast<const Part *>(notification->object().get());
    if (child && !child->isSizeValid())
        invalidateSize();
    partModified(false);
}

bool Part::handleStroke(const core::Ref<QYStroke> &)
{
    return false;
}

void Part::drawBackgroundInView(const FloatRect &rect)
{
    ui::Color::lightGrayColor()->set();
    ui::RectFill(rect.toRect());
}

void Part::drawDashedFrameInView(const FloatRect &rect)
{
    const core::Ref<ui::BezierPath> path = ui::BezierPath::bezierPathWithRect(rect.toRect());
    const double dash[] = {4.0, 2.0};
    path->setLineWidth(1.0);
    path->setLineDashCountPhase(dash, 2, 0.0);
    ui::Color::blackColor()->set();
    path->stroke();
}

void Part::drawWithFrameInView(const FloatRect &) {}

VectorSublines Part::suggestedVectorSublines()
{
    return {};
}

void Part::useVectorSublines(const VectorSublines &) {}

FloatPoint PositionOfBoundingRectOverRect(const FloatRect &a, const FloatRect &b)
{
    return {b.origin.x - a.origin.x, b.origin.y - a.origin.y - a.size.height};
}

} // namespace tessaline
