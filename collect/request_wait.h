// RequestWait: how a collection job waits for its requests.
//
// The jobs make every request through `JobFetch`, which hands it to the
// `RequestWait` of the job's context, so the program that runs the job
// decides how the wait looks: without one (the console twin, and the
// window, whose job has a thread of its own) the request runs inline on
// the job's thread; the tests count and hold requests through it. Either
// way the job sees one synchronous exchange with the effects of
// web/http_client.h's `Fetch`.
//
// Cancelling a run (`JobContext::cancelled`) makes `JobFetch` send nothing
// more: it answers as a request without a response does (empty body,
// status 0), and a wait that is abandoned part-way answers the same.
#pragma once

#include <string>

#include "web/http_client.h"

namespace vb {

class RequestWait {
 public:
  virtual ~RequestWait() = default;

  // Performs one exchange and returns its body once it has ended, or once
  // the wait was abandoned (empty body, status 0).
  virtual std::string Fetch(const FetchArgs& args) = 0;
};

}  // namespace vb
