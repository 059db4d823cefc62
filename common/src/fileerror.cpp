#include "suite/fileerror.h"

#include <cerrno>
#include <cstring>

namespace suite {

std::string systemErrorText(int errnum)
{
    switch (errnum) {
    case EACCES: return "Permissão negada";
    case EPERM: return "Operação não permitida";
    case ENOENT: return "Arquivo ou pasta não encontrado";
    case ENOTDIR: return "Uma parte do caminho não é uma pasta";
    case EISDIR: return "É uma pasta";
    case EROFS: return "Disco somente para leitura";
    case ENOSPC: return "Não há espaço livre no disco";
    case EDQUOT: return "Cota de disco excedida";
    case EFBIG: return "Arquivo grande demais";
    case EIO: return "Erro de entrada e saída no disco";
    case EEXIST: return "O arquivo já existe";
    case ENAMETOOLONG: return "Nome de arquivo longo demais";
    case EMFILE:
    case ENFILE: return "Arquivos abertos demais";
    case EBUSY: return "Arquivo ou dispositivo ocupado";
    case ETXTBSY: return "Arquivo em uso";
    case ELOOP: return "Ligações simbólicas demais no caminho";
    case ENOMEM: return "Memória insuficiente";
    case EINVAL: return "Argumento inválido";
    case EXDEV: return "O arquivo está em outro disco";
    default: return "Erro do sistema " + std::to_string(errnum);
    }
}

std::string fileErrorText(const FileError &error)
{
    const char *what = "";
    switch (error.action) {
    case FileAction::Open: what = "Não foi possível abrir o arquivo"; break;
    case FileAction::Read: what = "Não foi possível ler o arquivo"; break;
    case FileAction::Create: what = "Não foi possível criar o arquivo"; break;
    case FileAction::Write: what = "Não foi possível gravar o arquivo"; break;
    case FileAction::Replace: what = "Não foi possível substituir o arquivo"; break;
    case FileAction::CreateIn: what = "Não é possível gravar arquivos na pasta"; break;
    }
    return std::string(what) + " \"" + error.path + "\": " + systemErrorText(error.errnum) + ".";
}

std::string fileErrorTextEnglish(const FileError &error)
{
    const char *what = "";
    switch (error.action) {
    case FileAction::Open: what = "Cannot open"; break;
    case FileAction::Read: what = "Cannot read"; break;
    case FileAction::Create: what = "Cannot create"; break;
    case FileAction::Write: what = "Cannot write"; break;
    case FileAction::Replace: what = "Cannot replace"; break;
    case FileAction::CreateIn: what = "Cannot create files in"; break;
    }
    return std::string(what) + " \"" + error.path + "\": " + std::strerror(error.errnum);
}

} // namespace suite
