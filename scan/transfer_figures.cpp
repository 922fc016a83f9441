#include "scan/transfer_figures.h"

#include "scan/log_fields.h"

namespace zebu {

namespace {

// A mail packet or bundle: bytes after the last ";", rate after the last ",".
void TakeMailFigures(std::string_view line, TransferLineFigures& figures) {
    figures.HasSemicolon = line.find(';') != std::string_view::npos;
    if (!figures.HasSemicolon) return;
    figures.Bytes = NumberAfterLast(line, ';');
    figures.Rate = NumberAfterLast(line, ',');
}

// An ordinary file, from the text after the last "\" on: rate after the last "," (or the value of
// the whole text), bytes after the last ";".
void TakeFileFigures(std::string_view line, TransferLineFigures& figures) {
    const size_t backslash = line.rfind('\\');
    figures.HasBackslash = backslash != std::string_view::npos;
    figures.FileText = figures.HasBackslash ? backslash + 1 : 0;
    const std::string_view file_text = line.substr(figures.FileText);
    figures.FirstComma = file_text.find(',');
    figures.Rate = figures.FirstComma != std::string_view::npos ? NumberAfterLast(file_text, ',')
                                                                : NumberValue(file_text);
    const size_t semicolon = file_text.rfind(';');
    figures.HasSemicolon = semicolon != std::string_view::npos;
    if (figures.HasSemicolon) {
        figures.LastSemicolon = semicolon;
        figures.Bytes = NumberValue(file_text.substr(semicolon + 1));
    }
}

}  // namespace

TransferLineFigures TakeTransferLineFigures(std::string_view line) {
    TransferLineFigures figures;
    figures.MailFile = IsMailFile(line);
    if (figures.MailFile) {
        TakeMailFigures(line, figures);
    } else {
        TakeFileFigures(line, figures);
    }
    return figures;
}

}  // namespace zebu
