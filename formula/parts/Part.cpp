#include "Part.h"

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>

#include <algorithm>
#include <vector>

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

namespace {

// Address checking sees each part as a block of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolParts = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PoolParts = false;
#else
constexpr bool PoolParts = true;
#endif
#else
constexpr bool PoolParts = true;
#endif

// Blocks of sizes in steps of 16 bytes, cut from slabs and, once freed, linked through their
// first word in a list per size. The slabs stay for the process.
class PartPool
{
public:
    static constexpr size_t Step = 16;
    static constexpr size_t Largest = 1024;

    void *take(size_t size)
    {
        void *&first = _free[indexOf(size)];
        if (void *block = first) {
            first = *static_cast<void **>(block);
            return block;
        }
        const size_t rounded = (indexOf(size) + 1) * Step;
        if (_left < rounded) {
            _slab = static_cast<char *>(::operator new(SlabBytes));
            _left = SlabBytes;
        }
        void *block = _slab;
        _slab += rounded;
        _left -= rounded;
        return block;
    }

    void give(void *block, size_t size) noexcept
    {
        void *&first = _free[indexOf(size)];
        *static_cast<void **>(block) = first;
        first = block;
    }

private:
    static constexpr size_t SlabBytes = 64 * 1024;
    static size_t indexOf(size_t size) { return (std::max<size_t>(size, 1) + Step - 1) / Step - 1; }

    void *_free[Largest / Step] = {};
    char *_slab = nullptr;
    size_t _left = 0;
};

PartPool &partPool()
{
    // Never destroyed: parts may go while the process exits.
    static PartPool *pool = new PartPool;
    return *pool;
}

} // namespace

void *Part::operator new(size_t size)
{
    if (!PoolParts || size > PartPool::Largest)
        return ::operator new(size);
    return partPool().take(size);
}

void Part::operator delete(void *part, size_t size) noexcept
{
    if (!part)
        return;
    if (!PoolParts || size > PartPool::Largest)
        ::operator delete(part);
    else
        partPool().give(part, size);
}

// The pending notices of every part, in the order they were scheduled. One perform of the
// run loop delivers them all: a notice costs a slot in a vector, not a registration of its
// own, so that building and freeing many parts costs the same per part at every size.
// A part freed or posted early empties its slot.
struct Part::NoticeQueue
{
    std::vector<Part *> queued;     // not owned: batch `batch`
    std::vector<Part *> delivering; // not owned: batch `batch - 1`, from `cursor` on
    size_t cursor = 0;
    quint32 batch = 1;
    qsizetype emptied = 0; // empty slots of `queued`
    bool scheduled = false;
    core::Id target = core::make<core::Object>(); // what the perform is registered under
};

Part::NoticeQueue &Part::notices()
{
    // Never destroyed: parts may go while the process exits.
    static NoticeQueue *queue = new NoticeQueue;
    return *queue;
}

void Part::deliverNotices()
{
    NoticeQueue &q = notices();
    q.scheduled = false;
    // A delivery in progress (a notice ran a nested loop) is continued first.
    if (q.cursor >= q.delivering.size()) {
        q.delivering.swap(q.queued);
        q.queued.clear();
        q.cursor = 0;
        q.emptied = 0;
        ++q.batch;
    }
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    while (q.cursor < q.delivering.size()) {
        Part *part = q.delivering[q.cursor++];
        if (!part)
            continue;
        part->_sendNotificationRequest = false;
        loop->callProtected([part] { part->sendNotification(); });
    }
    // Notices scheduled while a nested delivery ran wait for the next pass.
    if (!q.queued.empty() && !q.scheduled) {
        q.scheduled = true;
        loop->performAfterDelay(q.target, 0.0, &Part::deliverNotices);
    }
}

void Part::cancelNotice()
{
    if (!_sendNotificationRequest)
        return;
    _sendNotificationRequest = false;
    NoticeQueue &q = notices();
    if (_noticeBatch != q.batch) {
        q.delivering[size_t(_noticeSlot)] = nullptr;
        return;
    }
    q.queued[size_t(_noticeSlot)] = nullptr;
    const qsizetype live = qsizetype(q.queued.size()) - ++q.emptied;
    if (live == 0) {
        q.queued.clear();
        q.emptied = 0;
    } else if (q.emptied > 1024 && q.emptied > live) {
        // Mostly empty: the live slots move up, so that the queue stays as long as what waits.
        size_t to = 0;
        for (Part *part : q.queued) {
            if (!part)
                continue;
            part->_noticeSlot = qsizetype(to);
            q.queued[to++] = part;
        }
        q.queued.resize(to);
        q.emptied = 0;
    }
}

Part::~Part()
{
    cancelNotice();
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
    NoticeQueue &q = notices();
    _noticeBatch = q.batch;
    _noticeSlot = qsizetype(q.queued.size());
    q.queued.push_back(this);
    if (!q.scheduled) {
        q.scheduled = true;
        core::RunLoop::currentRunLoop()->performAfterDelay(q.target, 0.0, &Part::deliverNotices);
    }
}

void Part::sendNotification()
{
    // Observers may drop the last other reference while the notice is delivered.
    const core::Ref<Part> self(this);
    // Posted before its time: the scheduled notice goes.
    cancelNotice();
    const auto notification = core::make<core::Notification>(PartModifiedNotification, self);
    // The parent first, as when it was the first to register: it only marks itself.
    if (_observer)
        _observer->handleNotification(notification);
    core::NotificationCenter::defaultCenter()->postNotification(notification);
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
