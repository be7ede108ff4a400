// Stand-ins for the services of other parts of the rendering core that job
// control calls and that are not built yet. Each keeps the contract of the
// real function and gives a neutral answer: objects are created as opaque
// tokens, output steps write nothing and succeed. The change that builds a
// real function deletes its stand-in here.
//
// For the tests of job control the stand-ins note what they were asked to
// do in a process-wide log (jobStandins_Log), and a test may make the next
// call of one of them fail (jobStandins_FailNext).
#include <cstdio>
#include <string>
#include <vector>

#include "dddquery/ddd_query.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"

std::vector<std::string>& jobStandins_Log();
void jobStandins_FailNext(const char* name);

namespace {

std::vector<std::string>& failing() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

std::vector<std::string>& jobStandins_Log() {
  static std::vector<std::string> log;
  return log;
}

void jobStandins_FailNext(const char* name) { failing().push_back(name); }

// ---- Images, compression, fonts ---------------------------------------------------
void Compress_FreeCompress32(void*) {}
