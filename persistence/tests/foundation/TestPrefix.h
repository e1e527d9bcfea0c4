#pragma once

#include <platform/core/Log.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        logged().clear();
        _oldSink = core::Log::setSink(
            [](core::Log::Level, const QString &text) { logged().append(text); });
        core::Log::setQuiet(true);
    }
    void TearDown() override
    {
        core::Log::setQuiet(false);
        core::Log::setSink(_oldSink);
        if (_had)
            qputenv("QUILLARY_PREFIX", _old);
        else
            qunsetenv("QUILLARY_PREFIX");
    }

    static QStringList &logged()
    {
        static QStringList lines;
        return lines;
    }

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
    core::Log::Sink _oldSink = nullptr;
};
