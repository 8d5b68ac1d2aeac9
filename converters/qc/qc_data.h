// The QC importer's data module: the views it adds to the QC database, its copy jobs with their
// mapping lines, the order of "执  行", and what each step button does.
#pragma once
#include "converters/definition.h"

namespace bm::converters {

void add_qc_data(ConverterDefinition& d);

// Shared with the Ruichen importer, whose database has QC's layout:
// the preparation of the return documents (th_to_*, th_from_*), run on the source after the book
// key: "TH" numbers in `order_no`, 'R' in the headers' `ctype`, return quantities negative;
const std::vector<std::string>& return_document_preparation();
// and the ISBN button's statement: every ISBN longer than 13 characters cut to its first 13.
extern const char* const kCutIsbnTo13;
// the clearing of the target, the members' and the documents' jobs (28, 4 and 37, 8 and 36, 5 and 38,
// 9 and 39) and the order of "执  行";
const std::vector<std::string>& layout_clear_target();
std::vector<JobDef> layout_document_jobs();
// the view of the sale headers with the totals of their lines (view_sellmaster), which job 8
// reads, as the command object `name` of step 1;
CommandDef layout_sale_totals_view(const std::string& name);
std::vector<BoxJobs> layout_execute_order();
// What a line view reads: the lines, joined to the books and the headers with inner joins.
reconcile::SourceFeed line_view_feed(const std::string& lines, const std::string& header, const std::string& view);

}  // namespace bm::converters
