#include "system_services.h"

#include "file_manager.h"
#include "process_runner.h"

namespace zelq {

namespace {

class RealSystemServices final : public SystemServices {
public:
    std::optional<QString> RunAndWait(const QString &program, const QStringList &arguments,
                                      ShowState) override
    {
        // Our children are console programs and scripts without windows of their own.
        return ProcessRunner::RunAndWait(program, arguments);
    }
    QString RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile) override
    {
        return ProcessRunner::Run(program, arguments, outputFile).FailureText(program);
    }
    QString OpenFolder(const QString &folder) override { return FileManager::OpenFolder(folder); }
    QString RevealFile(const QString &file) override { return FileManager::RevealFile(file); }
};

SystemServices *&Installed()
{
    static SystemServices *installed = nullptr;
    return installed;
}

} // namespace

SystemServices &Services()
{
    static RealSystemServices real;
    SystemServices *installed = Installed();
    return installed ? *installed : real;
}

void SetServices(SystemServices *services) { Installed() = services; }

} // namespace zelq
