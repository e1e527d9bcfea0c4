#pragma once

#include <formula/TessalineExport.h>

#include "FloatGeometry.h"

#include <formula/tables/MathMLWriting.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace core {
class Notification;
}
namespace ui {
class Font;
}

namespace tessaline {

class QYStroke;

// The editing status of a part.
enum SELSTATUS : int32_t
{
    DEACTIVATED = 0, // not being edited
    CACTIVATED = 1,  // holds a text cursor (a text part or a row)
    PACTIVATED = 2,  // a parent passing keystrokes to its active child
    SACTIVATED = 3,  // no operation sets it
    LFOCUSED = 4,    // selected whole, the cursor on its left
    RFOCUSED = 5     // selected whole, the cursor on its right
};

// The kind of a text part; every other part is PKUNKNOWN unless it says otherwise.
enum PARTKIND : int32_t
{
    PKUNKNOWN = 0,
    PKIDENTIFIER = 1, // a one-letter variable
    PKNUMBER = 2,
    PKFUNCTION = 3, // an elementary function name
    PKOPERATOR = 4,
    PKNAME = 5 // a multi-letter name
};

// What a part posts, at most once per pass of the run loop, after its content, status or
// size changed; the object is the part.
inline const QString PartModifiedNotification = QStringLiteral("PartModifiedNotification");

// Rows of vectors and matrices lined up across a formula: for each row count, the lines of
// those rows. Empty stands for none.
using VectorSublines = std::map<int, std::vector<float>>;

// A part of a formula: the root class of the part tree. It keeps what every part has (a
// cached size, a nesting level, a font size, a kind, an editing status) and announces its
// changes: partModified schedules one "PartModifiedNotification" after the current event,
// however many changes come before it, and a part freed before then posts nothing.
//
// Geometry: a part is drawn into a frame in the flipped coordinates of the view the formula
// is drawn in (origin top left, y downward), in points. middleline and ascender are
// measured from the part's top edge down. Drawing goes to the current graphics context
// (nothing without one), whatever view the host draws into.
//
// Parts are made by the MathML reader and by the editing operations of the parent parts,
// owned by their parent's child array; the root is owned by its host. Main thread only.
class TESSALINE_EXPORT Part : public core::Object, public MathMLWriting
{
    CORE_OBJECT(Part)
public:
    Part();
    ~Part() override;

    // Parts live in a pool of blocks by size, kept for the next parts once freed: a formula is
    // built and freed part by part, and the general allocator serves many live blocks of one
    // size slower the more there are.
    static void *operator new(size_t size);
    static void operator delete(void *part, size_t size) noexcept;

    [[nodiscard]] bool isSizeValid() const { return _sizeValid; }
    void invalidateSize() { _sizeValid = false; }
    void validateSize() { _sizeValid = true; }
    void setSize(FloatSize size) { _size = size; }
    // The laid-out classes compute the size when it is not valid; Part only answers it.
    virtual FloatSize size();

    virtual void setTextFormula(bool flag);
    [[nodiscard]] bool isTextFormula() const { return _isTextFormula; }
    // Stores the level and sends partModified(true).
    virtual void setLevel(int16_t level);
    [[nodiscard]] int16_t level() const { return _level; }

    // From the bottom edge up to the baseline (to the middle line without an ascender).
    [[nodiscard]] float baselineOffset();
    virtual float middleline();
    virtual float ascender();
    virtual bool hasAscender();
    virtual float capHeight();
    virtual bool hasCapHeight();

    // Add or remove limits or a degree; nothing here.
    virtual void upgrade();
    virtual void downgrade();

    // Stores the status and sends partModified(false).
    virtual void setStatus(SELSTATUS status);
    [[nodiscard]] SELSTATUS status() const { return _status; }
    [[nodiscard]] bool isFocused() const { return _status == LFOCUSED || _status == RFOCUSED; }
    void setKind(PARTKIND kind) { _kind = kind; }
    [[nodiscard]] PARTKIND kind() const { return _kind; }

    // The empty text: a part writes nothing unless its class says otherwise.
    QString mathml() override;
    [[nodiscard]] virtual QString latexRepresentation();

    // LFOCUSED.
    void activate();
    // LFOCUSED from the left, else RFOCUSED; deep is not consulted here. Answers true.
    virtual bool activateFromLeftDeep(bool fromLeft, bool deep);
    // DEACTIVATED.
    void deactivate();

    // Stores the size; no change notice here (text parts and parents add theirs).
    virtual void setFontSize(float fontSize);
    [[nodiscard]] float fontSize() const { return _fontSize; }
    // The font size less 2 points per level.
    [[nodiscard]] float defaultFontSize() const { return _fontSize - 2.0f * float(_level); }
    // "Symbol" at defaultFontSize; nil when its face is missing.
    [[nodiscard]] core::Ref<ui::Font> symbolFont() const;

    // Invalidates the size when it changed, then schedules one change notice unless one is
    // pending already.
    void partModified(bool sizeChanged);
    // Posts the change notice now.
    void sendNotification();
    [[nodiscard]] bool isNotificationPending() const { return _sendNotificationRequest; }
    // A child posted its notice: the size goes invalid with the child's, and a notice of
    // this part is scheduled in every case.
    virtual void handleNotification(const core::Ref<core::Notification> &notification);
    // The part that hears this part's notices before the notification center does (its
    // parent), nil for none; the parent sets and clears it, and clears it when it goes.
    void setObserver(Part *observer) { _observer = observer; }
    [[nodiscard]] Part *observer() const { return _observer; }

    // True when the keystroke was used; false lets the next outer handler have it.
    virtual bool handleStroke(const core::Ref<QYStroke> &stroke);

    // Light gray over the rectangle (behind a focused part).
    void drawBackgroundInView(const FloatRect &rect);
    // The rectangle's outline in black, 1.0 wide, dashed 4.0 on and 2.0 off (around an
    // empty part that is not focused).
    void drawDashedFrameInView(const FloatRect &rect);
    // Nothing here.
    virtual void drawWithFrameInView(const FloatRect &frame);

    // Vector sub-lines: parts that line up rows (parents) answer them; the others answer
    // none and take nothing.
    [[nodiscard]] virtual VectorSublines suggestedVectorSublines();
    virtual void useVectorSublines(const VectorSublines &sublines);

private:
    struct NoticeQueue;
    static NoticeQueue &notices();
    static void deliverNotices();
    void cancelNotice();

    SELSTATUS _status = DEACTIVATED;
    FloatSize _size;
    bool _sizeValid = false;
    int16_t _level = 0;
    PARTKIND _kind = PKUNKNOWN;
    bool _sendNotificationRequest = false;
    bool _isTextFormula = false;
    float _fontSize = 12.0f;
    // Where the pending notice waits: its slot in the queue of the batch it belongs to.
    quint32 _noticeBatch = 0;
    qsizetype _noticeSlot = -1;
    Part *_observer = nullptr; // not owned: the parent, which clears it
};

// The offset of rectangle b from a's top-left corner in a's y-up coordinates:
// (b.x - a.x, b.y - a.y - a.height).
[[nodiscard]] TESSALINE_EXPORT FloatPoint PositionOfBoundingRectOverRect(const FloatRect &a,
                                                                         const FloatRect &b);

} // namespace tessaline
