#pragma once

#include <platform/core/runtime/Ref.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace ui {
class FileWrapper;
}

namespace ui::testing {

// The smallest rectangle that holds every pixel of the colour; empty when none has it.
QRect areaOf(const QImage &image, const QColor &color);
// A PNG of the size: dark cyan with a yellow top-left quarter, so that scaling shows.
QByteArray png(int width, int height);
// A blank page of 40 by 30 points, in the few bytes a hand-made PDF takes (no cross-reference
// table: readers rebuild it).
QByteArray tinyPDF();
// The RTF of an RTFD folder whose text names the file `count` times, between words.
QByteArray rtfNaming(const QString &name, int count);
// That folder, holding the text and the file.
core::Ref<FileWrapper> rtfdNaming(const QString &name, const QByteArray &contents, int count);

} // namespace ui::testing
