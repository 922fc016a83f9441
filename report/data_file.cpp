#include "report/data_file.h"

#include "text/format.h"

namespace zebu {

std::string DataFileRecord(std::string_view node, const SessionTally& group,
                           const GroupFigures& figures) {
    std::string record(node);
    // The node comes first, then ten integers and the minutes, each after a comma; the record ends
    // with no trailing comma.
    for (int64_t value : {group.CallsOut, group.Connects, group.CallsIn, group.MessageBytesOut,
                          group.MessageBytesIn, group.TransferSecondsOut, group.TransferSecondsIn,
                          figures.Bytes, figures.Seconds, figures.Cps}) {
        record += ',';
        record += FreeFormat(value);
    }
    record += ',';
    return record + FreeFormat(figures.Minutes);
}

void DataFileWriter::PartOneBegin(bool has_records) {
    if (has_records && settings_.MakeDataFile) file_.CreateForPublishing(kDataFile);
}

void DataFileWriter::NodeRow(const NodeRowFacts& row) {
    // With -D unset, or with no records in Part I, the file was never opened, so the rows are
    // passed over.
    if (file_.IsOpen()) file_.WriteLine(DataFileRecord(row.Node, row.Group, row.Figures));
}

}  // namespace zebu
