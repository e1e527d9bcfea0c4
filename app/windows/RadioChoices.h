#pragma once

#include <app/QuillaryAppExport.h>

#include <QStringList>

namespace ui {
class Matrix;
}

namespace quillary {

// Makes the matrix a column of radio cells with these titles, tagged 0, 1, 2 ... in order,
// `width` points wide, the first selected.
QUILLARYAPP_EXPORT void fillRadioChoices(ui::Matrix &matrix, const QStringList &titles,
                                         double width);

} // namespace quillary
