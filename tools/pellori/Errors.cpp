#include "Errors.h"

#include "ToolText.h"
#include "pellori/Pellori.h"

namespace tool {

std::string CodeMeaning(uint32_t code) {
    switch (code) {
        case PELLORI_ERROR_FILE_NOT_FOUND:
            return "the file does not exist";
        case PELLORI_ERROR_PATH_NOT_FOUND:
            return "the folder does not exist";
        case PELLORI_ERROR_ACCESS_DENIED:
            return "access is denied";
        case PELLORI_ERROR_NOT_ENOUGH_MEMORY:
            return "not enough memory";
        case PELLORI_ERROR_INVALID_DATA:
            return "the data is not valid";
        case 32:
            return "the file is in use by another program";
        case PELLORI_ERROR_FILE_EXISTS:
            return "the file exists already";
        case PELLORI_ERROR_INVALID_PARAMETER:
            return "the library refused a parameter";
        case 112:
            return "the disk is full";
        case PELLORI_ERROR_CALL_NOT_IMPLEMENTED:
            return "there is nothing to parse";
        case PELLORI_ERROR_BAD_ARGUMENTS:
            return "no such message or part";
        case PELLORI_ERROR_CAN_NOT_COMPLETE:
            return "the library could not complete the operation";
        case PELLORI_ERROR_ALREADY_REGISTERED:
            return "the attachment is scheduled for removal";
        case ERROR_HEADER_PARSE:
            return "not a mail: no header block";
        case ERROR_BODY_PARSE:
            return "not a mail: no body";
        case ERROR_HEADER_PARSE | ERROR_BODY_PARSE:
            return "not a mail: no header block and no body";
        default:
            return "the system reported an error";
    }
}

std::string FileError(const char* verb, const std::u16string& path, uint32_t code) {
    return FileProblem(verb, path, CodeMeaning(code) + " (" + CodeText(code) + ")");
}

std::string FileProblem(const char* verb, const std::u16string& path, const std::string& words) {
    return std::string("pellori: ") + verb + " '" + ShownPath(path) + "': " + words + "\n";
}

}  // namespace tool
