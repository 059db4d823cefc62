// What went wrong with a file, kept apart from its wording: the programs that
// talk Portuguese to their users word it in Portuguese, with the file's name.
#pragma once

#include <string>

namespace suite {

enum class FileAction {
    Open,          // opening an existing file to read it
    Read,
    Create,        // creating the temporary file of a whole-file write
    Write,
    Replace,       // renaming the temporary file over the target
    CreateIn,      // creating a file in a folder (path is the folder)
};

struct FileError {
    FileAction action = FileAction::Open;
    std::string path;   // as given (UTF-8 on this system)
    int errnum = 0;     // errno
};

// "Não foi possível criar o arquivo "…": Permissão negada." (UTF-8)
std::string fileErrorText(const FileError &error);
// The system's reason for an errno, in Portuguese ("Permissão negada").
std::string systemErrorText(int errnum);
// The same fault worded in English, as the module tools show it:
// "Cannot create "…": Permission denied".
std::string fileErrorTextEnglish(const FileError &error);

} // namespace suite
