// The data file ZEBURpt.Dat of -D, written from the report's facts: one comma-separated line per
// Part I row. It is made only when Part I has records.
#pragma once

#include <string>
#include <string_view>

#include "report/report_facts.h"
#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

inline constexpr const char* kDataFile = "ZEBURpt.Dat";

// The line of a node group: the node's 15 characters and eleven numbers in free format.
std::string DataFileRecord(std::string_view node, const SessionTally& group,
                           const GroupFigures& figures);

class DataFileWriter : public ReportFactSink {
  public:
    // `file` is created for publishing when Part I begins with records and -D is set.
    DataFileWriter(TextWriter& file, const RunSettings& settings)
        : file_(file), settings_(settings) {}

    void PartOneBegin(bool has_records) override;
    void NodeRow(const NodeRowFacts& row) override;
    void PartOneEnd(const PartOneTotalsFacts*) override { file_.Close(); }

  private:
    TextWriter& file_;
    const RunSettings& settings_;
};

}  // namespace zebu
