// The main-force cost job (kind 4): one row per record of the data centre.
// The older service answers one request with a JSON document holding a
// record per stock; today's answers pages of 500 records
// ({"result":{"pages":K,"data":[...],"count":M},"success":true}), asked for
// one after the other, each once more after a rest when it fails. A record
// of today's names its members apart (SECURITY_CODE, TOTALSCORE,
// ORG_PARTICIPATE, PARTICIPATE_TYPE_CN, PRIME_COST, PRIME_COST_20DAYS,
// PRIME_COST_60DAYS) and gives the very same row; a null member reads as a
// missing one. A page that still fails, or one refused (success false),
// ends the run with the cost-data message; it completes when the records
// counted are `result.count`.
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

// The older data-centre request (the whole list at once), and page `page`
// (from 1) of today's, 500 records each.
std::string CostUrl(const Settings& settings);
std::string CostPageUrl(const Settings& settings, int page);

// The text of one record from its members' texts as the document gives
// them (numbers as decimal text).
//
// The row's text tells the stock's score within its industry, the
// institutional participation (a fraction shown as a percentage) with its
// class, and the main-force costs of the last 1, 20 and 60 days:
//   行业内:72分, 机构参与度为:45.38%, 属于[中度控盘], 最近1日主力成本:7.13元,
//   最近20日成本7.00元, 最近60日成本6.85元
// (one line). No usable answer (see FetchArgs::answered) or a body that is
// not JSON ends the run with a message and no rows; a document without
// records completes over an empty table.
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
