#include "silentrun.h"

#include "suite/files.h"

#include <QDate>

#include <cstdio>

int runSilent(paramedit::Editor editor, const QStringList &arguments, const QString &programFolder)
{
    suite::DiskFiles files;
    paramedit::ControlsHost host(editor, QDate::currentDate().year());
    host.onMessage = [](paramedit::Icon, const std::string &text) {
        std::string line = text;
        for (char &c : line)
            if (c == '\r')
                c = ' ';
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    paramedit::EditorFiles editorFiles(files, host, programFolder.toStdString());
    std::vector<std::string> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    auto result = editorFiles.start(paramedit::parseArguments(args));
    return result == paramedit::EditorFiles::StartResult::Done ? 0 : 1;
}
