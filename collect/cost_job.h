// The main-force cost job (kind 4): one request to the data centre for a
// JSON document with a record per stock, one row per record.
//
// The row's text tells the stock's score within its industry, the
// institutional participation (a fraction shown as a percentage) with its
// class, and the main-force costs of the last 1, 20 and 60 days:
//   行业内:72分, 机构参与度为:45.38%, 属于[中度控盘], 最近1日主力成本:7.13元,
//   最近20日成本7.00元, 最近60日成本6.85元
// (one line). No usable answer (see FetchArgs::answered) or a body that is
// not JSON ends the run with a message and no rows; a document without
// records completes over an empty table.
#pragma once

#include <string>
#include <string_view>

#include "collect/job_context.h"

namespace vb {

RunOutcome MainForceCostJob(JobContext& context);

// The part of the job after the request: the answer's body made into the
// rows (`answered` as FetchArgs::answered tells), and the run closed. The
// previous document must already be released (the job does that while the
// request is out). The body is taken: its bytes become the document's
// text, decoded where they lie, so the answer is held once.
RunOutcome CostRowsOfAnswer(JobContext& context, std::string&& body, bool answered);

std::string CostUrl(const Settings& settings);

// The text of one record from its members' texts as the document gives
// them (numbers as decimal text).
struct CostMembers {
  std::string_view totalScore;
  std::string_view jgcyd;      // participation as a fraction
  std::string_view jgcydType;
  std::string_view zlcb;       // cost of the last day
  std::string_view zlcb20r;    // over 20 days
  std::string_view zlcb60r;    // over 60 days
};
std::string CostText(const CostMembers& members);
// The same text appended to `text`, so a run over many records fills one
// buffer instead of making a string per record.
void AppendCostText(std::string& text, const CostMembers& members);

}  // namespace vb
