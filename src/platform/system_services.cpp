/*
 * Hands out one runner and one file manager for the whole process, with an installed pointer going
 * before the function-local static.
 */
#include "platform/system_services.h"

#include "platform/desktop_file_manager.h"
#include "platform/process_runner.h"

namespace zelq {

namespace {

ChildRunner *installedRunner = nullptr;
FileManager *installedFileManager = nullptr;

} // namespace

ChildRunner &SystemRunner()
{
    static ProcessRunner real;
    return installedRunner ? *installedRunner : real;
}

FileManager &SystemFileManager()
{
    static DesktopFileManager real;
    return installedFileManager ? *installedFileManager : real;
}

void InstallServices(ChildRunner *runner, FileManager *fileManager)
{
    installedRunner = runner;
    installedFileManager = fileManager;
}

} // namespace zelq
