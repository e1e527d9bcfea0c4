#pragma once

#include <platform/core/events/RunLoop.h>

#include <QEvent>
#include <QObject>

#include <utility>

namespace ui::detail {

// Every entry from Qt into the system runs inside this guard: an escaping exception goes
// to the run loop's uncaught-exception handler (by default one line in the system log) and
// the entry returns as if the event had been handled.
template <class F> void guarded(F &&fn)
{
    core::RunLoop::currentRunLoop()->callProtected(std::forward<F>(fn));
}

// Hands a Qt event to the receiver's own handling (Qt's delivery without the layer's
// routing); whether the receiver accepted it.
bool deliverNatively(QObject *receiver, QEvent *event);

} // namespace ui::detail
