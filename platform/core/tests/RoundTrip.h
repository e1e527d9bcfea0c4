/*
 * Passes an object through archiving and unarchiving; a result of another class records a
 * non-fatal failure and comes back as a null reference, which callers must check.
 */
#pragma once

#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/Unarchiver.h>

#include <gtest/gtest.h>

// The object written by the platform archiver and read back.
template <class T> core::Ref<T> archivedAndRead(const core::Ref<T> &object)
{
    core::Id back = core::Unarchiver::unarchiveObjectWithData(
        core::Archiver::archivedDataWithRootObject(object));
    core::Ref<T> typed = core::cast<T>(back);
    if (!typed)
        ADD_FAILURE() << "read back as another class: " << core::describe(back).toStdString();
    return typed;
}
