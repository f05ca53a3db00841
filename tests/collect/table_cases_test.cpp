// The job and export cases on the in-memory table of the console twin.
#include "collect/memory_table.h"
#include "export_cases.h"
#include "job_cases.h"

namespace vb::test {
namespace {

struct MemoryHolder {
  ResultTable& Table() { return table; }
  MemoryTable table;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, JobCases, MemoryHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, ControllerCases, MemoryHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, ExportCases, MemoryHolder);

}  // namespace
}  // namespace vb::test
