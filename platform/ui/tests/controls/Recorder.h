#pragma once

#include <platform/core/runtime/Object.h>

#include <QStringList>

// What the controls tests' targets, delegates and data sources heard, one line each.
class Recorder : public core::Object
{
    CORE_OBJECT(Recorder)
public:
    QStringList heard;
    // A data source's names, and how often it was asked for the count.
    QStringList names;
    int countCalls = 0;
};
