// Report Part IV, "Undialable Nodes": each distinct address of the sorted undialable copy once,
// four to a row.
#pragma once

#include <string>

#include "report/report_run.h"

namespace zebu {

// Lays out address rows: three 15-character addresses from columns 2, 22 and 42, the fourth
// without its trailing blanks ending in column 75, the bar in columns 1 and 76.
class UndialableRows {
  public:
    UndialableRows(TextWriter& report, char bar) : report_(report), bar_(bar) {}

    // Writes one address at the place the column counter gives.
    void WriteUndialableEntry(const std::string& node);
    // Closes a row that holds fewer than four addresses.
    void Finish();

  private:
    TextWriter& report_;
    char bar_;
    int column_counter_ = 0;  // addresses already on the open row; 0 when none is open
};

// Writes the whole of Part IV: heading, address rows, closing line and the empty line after it.
void BuildPartFour(ReportRun& run);

}  // namespace zebu
