#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>

// Points the install prefix at a private temporary tree for one test, so that bundles
// can be made and removed freely, and collects what is logged meanwhile.
class TestPrefix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefix.isValid());
        _had = qEnvironmentVariableIsSet("QUILLARY_PREFIX");
        _old = qgetenv("QUILLARY_PREFIX");
        qputenv("QUILLARY_PREFIX", QFile::encodeName(prefix.path()));
    }
    void TearDown() override
    {
        if (_had)
            qputenv("QUILLARY_PREFIX", _old);
        else
            qunsetenv("QUILLARY_PREFIX");
    }

    [[nodiscard]] const QStringList &logged() const { return _log.lines(); }

    // Makes <share>/<relative> with the files given (name -> contents).
    QString makeFolder(const QString &relative,
                       std::initializer_list<std::pair<const char *, QByteArray>> files = {})
    {
        const QString folder = prefix.filePath(QStringLiteral("share/quillary/") + relative);
        QDir().mkpath(folder);
        for (const auto &[name, contents] : files) {
            QFile f(folder + u'/' + QString::fromUtf8(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        return folder;
    }

    QTemporaryDir prefix;

private:
    bool _had = false;
    QByteArray _old;
    LogCapture _log;
};
