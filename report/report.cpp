#include "report/report.h"

#include "report/part_five.h"
#include "report/part_four.h"
#include "report/part_one.h"
#include "report/part_three.h"
#include "report/part_two.h"

namespace zebu {

bool BuildReportParts(ReportRun& run) {
    run.part_one = {};
    run.part_two = {};
    if (!BuildPartOne(run) || !BuildPartTwo(run)) return false;
    BuildPartThree(run);
    BuildPartFour(run);
    BuildPartFive(run);
    return true;
}

}  // namespace zebu
