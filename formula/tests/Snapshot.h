/*
 * Saves a drawn image as a PNG file; when the folder cannot be made, the fatal check returns from
 * the helper alone and the calling test goes on.
 */
#pragma once

// Pictures of drawn parts for a reviewer to open: build/snapshots/tessaline.formula/NAME.png.
#include <formula/demo/PartSheet.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

inline void saveSnapshot(const QImage &image, const QString &name)
{
    const QString folder = QStringLiteral(QUILLARY_BINARY_DIR "/snapshots/tessaline.formula");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + u'/' + name + QStringLiteral(".png"), "PNG"))
        << name.toStdString();
}

using tessaline::drawSideBySide;
