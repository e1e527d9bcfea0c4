#pragma once

#include "SavePanel.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

namespace ui {

struct SavePanel::Parts
{
    QPointer<QFileDialog> dialog; // a child of the content view's widget
    QString prompt;
    QString requiredType;
    QStringList chosen;
    QStringList scripted;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool multiple = false;
};

} // namespace ui
