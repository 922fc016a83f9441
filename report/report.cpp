#include "report/report.h"

#include "report/part_five.h"
#include "report/part_four.h"
#include "report/part_one.h"
#include "report/part_three.h"
#include "report/part_two.h"

namespace zebu {

void BuildReportParts(ReportRun& run) {
    run.part_one = {};
    run.part_two = {};
    BuildPartOne(run);
    BuildPartTwo(run);
    BuildPartThree(run);
    BuildPartFour(run);
    BuildPartFive(run);
}

}  // namespace zebu
