#pragma once

// What the tests of the database windows and the administration window share: real clicks
// into the rows of a browser's columns, and the login panel answered as the system user.
#include <interfacekit/session/ConnectController.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace browserinput {

// Command extends the selection; two clicks make a double click.
inline void clickBrowserRow(ui::Browser *browser, long column, long row, unsigned modifiers = 0,
                            int clicks = 1)
{
    QList<QListWidget *> lists = browser->widget()->findChildren<QListWidget *>();
    std::sort(lists.begin(), lists.end(), [browser](QListWidget *a, QListWidget *b) {
        return a->mapTo(browser->widget(), QPoint()).x() <
               b->mapTo(browser->widget(), QPoint()).x();
    });
    ASSERT_LT(column, lists.size());
    QListWidget *list = lists[int(column)];
    ASSERT_LT(row, list->count());
    const QPoint at = list->viewport()->mapTo(browser->widget(),
                                              list->visualItemRect(list->item(int(row))).center());
    const double y = browser->isFlipped() ? at.y() : browser->bounds().height() - at.y();
    ui::testing::click(browser, {double(at.x()), y}, modifiers, clicks);
}

// The texts of a column's rows.
inline QStringList column(ui::Browser *browser, long column)
{
    QStringList texts;
    for (long row = 0; row < browser->numberOfRowsInColumn(column); ++row)
        texts << browser->loadedCellAtRowColumn(row, column)->stringValue();
    return texts;
}

// The login panel, forced to the system user, confirmed.
inline void confirmSystemLogin(ui::testing::ModalScript &script)
{
    script.then([](ui::Window *window) {
        auto panel = panelore::ConnectController::controller();
        EXPECT_EQ(panel->userNameComboBox()->stringValue(), QStringLiteral("_SYSTEM"));
        EXPECT_FALSE(panel->userNameComboBox()->isEnabled());
        ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
}

} // namespace browserinput
