#pragma once

// What the document model's preference pages share.
#include <platform/core/runtime/Class.h>

// Registers the outlet setter "set<Outlet>:" through which the page's interface file fills it.
#define PREFERENCES_PAGE_OUTLET(Page, selector, setter, Type)                                      \
    c.method(selector, [](Page &o, const core::Id &v) { o.setter(core::cast<Type>(v)); })

#include <QStringList>

namespace ui {
class Matrix;
}

namespace tessaline {

// Makes the matrix a column of radio cells with these titles, tagged 0, 1, 2 ... in order (a
// matrix comes from an interface file as an empty view of its class).
void setUpRadioMatrix(ui::Matrix *matrix, const QStringList &titles);

} // namespace tessaline
