#include "builder/signing.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/inspect.h"
#include "builder/temporary_file.h"

const char kSigningTool[] = "osslsigncode";

namespace {

// The roots a signature may chain to: the system's, where it keeps them in
// one file, and the certificate file itself, so that a certificate of the
// publisher's own (a test or an internal one) verifies too.
const char kSystemRoots[] = "/etc/ssl/certs/ca-certificates.crt";

std::string FileText(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tool's last lines: where it says what went wrong.
std::string Tail(const std::string& output) {
  const size_t kShown = 600;
  std::string tail = output.size() > kShown
                         ? "…" + output.substr(output.size() - kShown)
                         : output;
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) {
    tail.pop_back();
  }
  return tail;
}

void Run(const std::vector<std::string>& arguments, const std::string& step) {
  std::string output;
  int code = RunProgram(arguments, &output);
  if (code < 0) {
    throw BuildError(std::string(kSigningTool) + " cannot be started (" +
                     Tail(output) + "); --sign needs it installed (Debian: "
                     "apt-get install osslsigncode)");
  }
  if (code != 0) {
    throw BuildError(step + " failed (" + kSigningTool + " exit status " +
                     std::to_string(code) + "):\n" + Tail(output));
  }
}

}  // namespace

void SignImage(const SignRequest& request, const std::string& input,
               const std::string& output) {
  for (const std::string* file : {&request.certificate, &request.key}) {
    std::ifstream probe(PathOf(*file), std::ios::binary);
    if (!probe) throw SystemError(*file, "cannot read the file");
  }
  std::vector<std::string> sign = {kSigningTool, "sign", "-certs",
                                   request.certificate, "-key", request.key,
                                   "-h", "sha256"};
  if (!request.timestampUrl.empty()) {
    sign.insert(sign.end(), {"-ts", request.timestampUrl});
  }
  sign.insert(sign.end(), {"-in", input, "-out", output});
  Run(sign, "signing");

  TemporaryFile roots(PathOf(output), ".roots");
  {
    std::ofstream bundle(roots.path(), std::ios::binary);
    bundle << FileText(kSystemRoots) << "\n" << FileText(request.certificate);
    if (!bundle) throw SystemError(TextOf(roots.path()), "cannot write the file");
  }
  // No certificate revocation lists: they would be fetched from the network.
  Run({kSigningTool, "verify", "-CAfile", TextOf(roots.path()),
       "-TSA-CAfile", TextOf(roots.path()), "-ignore-cdp", "-in", output},
      "verifying the signature");

  Verdict verdict = VerifySelfExtractor(output);
  if (!verdict.problems.empty()) {
    throw BuildError("the signed file fails the self-extractor's own checks: " +
                     verdict.problems.front());
  }
}
