// quillary_test_jobtool <port>: a job tool for the job windows' tests, on the messaging layer
// alone. It connects to the gate, fetches the job and does what the job's "testAction" says
// (or, for windows whose jobs carry no test keys, QUILLARY_TESTTOOL_ACTION):
//   arguments  prints its arguments after the program, joined by blanks
//   keys       prints the job's keys, one a line, and writes the job to the report
//   calls      sends the gate the calls of "calls" (arrays of a selector and its arguments);
//              a call that raises writes "raised <name>" to the report
//   echo       reads its standard input and prints each line's bytes in hexadecimal
//   count      reads its standard input up to a line "." and prints the length and the MD5
//              of what came before it
//   hang       prints "running" and waits, reading nothing, until it is ended
//   deaf       closes its standard input, then does as hang does
//   exit       ends at once
//   kill       kills itself
//   image      sends "imageData" as an image and writes the answer to the report
// The report is the file of "testReport" (or QUILLARY_TESTTOOL_REPORT).
#include <persistence/archive/FBArchiver.h>
#include <persistence/messaging/FBConnection.h>
#include <persistence/messaging/FBProxy.h>
#include <persistence/messaging/ProcessGateImage.h>
#include <persistence/messaging/ProcessGateProtocol.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace {

QString setting(const core::Ref<core::Dictionary> &job, const QString &key, const char *variable)
{
    const QString value = job ? core::textOf(job->objectForKey(key)) : QString();
    return value.isEmpty() ? qEnvironmentVariable(variable) : value;
}

void report(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(bytes);
}

class Tool
{
public:
    explicit Tool(core::Ref<keelstone::FBProxy> gate) : _gate(std::move(gate)) {}

    void print(const QString &text) { _gate->perform("printString:", {core::Id(core::str(text))}); }

    int run(const QStringList &arguments)
    {
        const auto job = core::cast<core::Dictionary>(_gate->perform("userInfo").object());
        const QString action =
            setting(job, QStringLiteral("testAction"), "QUILLARY_TESTTOOL_ACTION");
        const QString reportPath =
            setting(job, QStringLiteral("testReport"), "QUILLARY_TESTTOOL_REPORT");
        if (action == QLatin1String("arguments")) {
            print(arguments.join(u' '));
        } else if (action == QLatin1String("keys")) {
            QString keys;
            for (const auto &entry : *job)
                keys += core::textOf(entry.key) + u'\n';
            print(keys);
            keelstone::FBArchiver::archiveRootObjectToFile(core::Id(job), reportPath);
        } else if (action == QLatin1String("calls")) {
            const auto calls = core::cast<core::Array>(job->objectForKey(QStringLiteral("calls")));
            for (const core::Id &entry : *calls)
                send(core::cast<core::Array>(entry), reportPath);
        } else if (action == QLatin1String("echo")) {
            echo();
        } else if (action == QLatin1String("count")) {
            count();
        } else if (action == QLatin1String("hang") || action == QLatin1String("deaf")) {
            if (action == QLatin1String("deaf"))
                ::close(STDIN_FILENO);
            print(QStringLiteral("running\n"));
            for (;;)
                ::pause();
        } else if (action == QLatin1String("kill")) {
            ::raise(SIGKILL);
        } else if (action == QLatin1String("image")) {
            auto data = core::cast<core::Data>(job->objectForKey(QStringLiteral("imageData")));
            const auto image = core::make<keelstone::ProcessGateImage>(data);
            const auto tiff = core::cast<core::Data>(
                _gate->perform("TIFFRepresentationForImage:", {core::Id(image)}).object());
            report(reportPath, tiff ? tiff->bytes() : QByteArray("nil"));
        }
        return 0;
    }

private:
    void send(const core::Ref<core::Array> &call, const QString &reportPath)
    {
        std::vector<core::Argument> arguments;
        for (qsizetype i = 1; i < call->count(); ++i)
            arguments.emplace_back(call->objectAtIndex(i));
        try {
            _gate->perform(core::Selector(core::textOf(call->objectAtIndex(0))), arguments);
        } catch (const core::Exception &e) {
            report(reportPath, "raised " + e.name().toUtf8() + '\n');
        }
    }

    void echo()
    {
        QByteArray line;
        char c;
        while (::read(STDIN_FILENO, &c, 1) == 1) {
            line += c;
            if (c != '\n')
                continue;
            print(QStringLiteral("echo:") + QString::fromLatin1(line.toHex(' ')) + u'\n');
            line.clear();
        }
    }

    void count()
    {
        QFile input;
        if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
            return;
        QCryptographicHash hash(QCryptographicHash::Md5);
        qsizetype length = 0;
        for (QByteArray line = input.readLine(); !line.isEmpty(); line = input.readLine()) {
            if (line == ".\n")
                break;
            hash.addData(line);
            length += line.size();
        }
        print(QStringLiteral("count:%1 %2\n")
                  .arg(length)
                  .arg(QString::fromLatin1(hash.result().toHex())));
    }

    core::Ref<keelstone::FBProxy> _gate;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 1;
    const auto connection = keelstone::FBConnection::connectionWithPortHost(
        QString::fromLocal8Bit(argv[1]).toInt(), QStringLiteral("127.0.0.1"));
    const core::Ref<keelstone::FBProxy> gate = connection ? connection->rootProxy() : nullptr;
    if (!gate)
        return 255;
    gate->setProtocolForProxy(keelstone::processGateProtocol());
    try {
        return Tool(gate).run(QCoreApplication::arguments().mid(1));
    } catch (const core::Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 255;
    }
}
