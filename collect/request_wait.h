// RequestWait: how a collection job waits for its requests.
//
// The jobs make every request through `JobFetch`, which hands it to the
// `RequestWait` of the job's context, so the program that runs the job
// decides how the wait looks: the window runs the request on a helper
// thread and keeps dispatching its messages meanwhile (app/request_thread.h),
// so it never stops answering; the console twin, the tests and the
// benchmarks run it inline on the calling thread. Either way the job sees
// one synchronous exchange with the effects of web/http_client.h's `Fetch`.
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
