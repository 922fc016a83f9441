/*
 * Writes Part IV by reading the sorted undialable copy once the sort has produced it and giving
 * each address to the writers, skipping repeats, between PartFourBegin and PartFourEnd.
 */
#include "report/part_four.h"

#include "report/report_facts.h"
#include "scan/work_files.h"

namespace zebu {

void BuildPartFour(ReportRun& run) {
    run.facts.PartFourBegin(run.scan.UndialableRecordsWritten);
    if (run.scan.UndialableRecordsWritten) {
        // Must finish before the reader opens the file.
        AwaitSortedCopy(run.sort, kSortedUndialableFile);
        TextReader sorted(kSortedUndialableFile);
        std::string previous;
        while (!sorted.AtEndOfFile()) {
            std::string node = ReadUndialableRecord(sorted);
            if (node == previous) continue;  // repeats stand together after sorting
            run.facts.UndialableNode(node);
            run.progress.StepSpinner();
            previous = std::move(node);
        }
    }
    run.facts.PartFourEnd();
}

}  // namespace zebu
